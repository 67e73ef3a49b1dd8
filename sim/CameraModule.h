#pragma once

#include "sim/SimMessage.h"

#include <QBitArray>
#include <QByteArray>
#include <QObject>
#include <QTimer>

// The camera module on the gimbal's bus: MAVLink component 154 of its own
// system. It reboots into its bootloader on request, confirms the bootloader
// with SERIAL_CONTROL and takes a firmware file through file-transfer
// create, write and terminate; the received file is kept for comparison.
class CameraModule : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 ComponentId = 154;

    explicit CameraModule(quint8 systemId, QObject *parent = nullptr);

    quint8 systemId() const { return m_systemId; }
    void setHeartbeatInterval(int ms) { m_heartbeat.setInterval(ms); }
    void setRebootDuration(int ms) { m_rebootMs = ms; }
    // Answer file-transfer requests with a negative answer.
    void setRefuseTransfer(bool refuse) { m_refuse = refuse; }

    bool isRunning() const { return m_running; }
    bool inBootloader() const { return m_inBootloader; }
    QByteArray receivedFile() const { return m_file; }
    quint32 announcedSize() const { return m_announced; }
    bool transferComplete() const { return m_complete; }

public slots:
    void start();
    void stop();
    // A plain restart of the application (the controller's payload reboot).
    void reboot();
    void handleMessage(const SimMessage &message);

signals:
    void messageReady(const SimMessage &message);
    void fileReceived(const QByteArray &file, bool complete);
    void event(const QString &text);

private:
    void restart(bool intoBootloader);
    void send(quint32 id, const QByteArray &payload);
    void sendHeartbeat();
    void answerFile(const QByteArray &request, quint8 opcode, quint8 requestOpcode);

    quint8 m_systemId;
    QTimer m_heartbeat;
    QTimer m_bootTimer;
    int m_rebootMs = 2000;
    bool m_running = false;
    bool m_inBootloader = false;
    bool m_bootTarget = false;
    bool m_refuse = false;
    bool m_sessionOpen = false;
    bool m_complete = false;
    quint32 m_announced = 0;
    QByteArray m_file;
    QBitArray m_written;
};
