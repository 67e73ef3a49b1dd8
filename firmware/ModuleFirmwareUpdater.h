#pragma once

#include "firmware/ModuleImageFile.h"
#include "mavlink/MavlinkChannel.h"
#include "mavlink/MavlinkMessage.h"
#include "mavlink/Messages.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Sends a raw firmware image to the camera module (MAVLink component 154 on
// the gimbal's bus): reboot request, bootloader check with SERIAL_CONTROL,
// then file-transfer create, one write per 220-byte chunk and terminate.
// Stop-and-wait: the pending request is repeated on every transfer tick until
// the module's answer advances it; success is reported once the module has
// answered the terminate request. A transfer that does not advance for the
// no-progress time ends with ErrorNoProgress. Keeps its own MAVLink channel (parser and
// sequence counter), version 2, never signed; every outgoing message leaves
// finalized through binaryFW_write_to_queue. Its own 1 Hz heartbeat goes out
// only while a transfer runs, framed in the gimbal's MAVLink version.
class ModuleFirmwareUpdater : public QObject
{
    Q_OBJECT
public:
    static constexpr quint8 kOwnSystemId = 240;
    static constexpr quint8 kOwnComponentId = 250;
    static constexpr quint8 moduleComponentId = 154;
    static constexpr int kHeartbeatIntervalMs = 1000;
    static constexpr int kTransferIntervalMs = 50;
    static constexpr quint32 kRequestedBaudRate = 115200;
    // The module reboots into its bootloader on the way (about 2 s).
    static constexpr int kDefaultNoProgressMs = 15000;

    enum TransferState : quint8 {
        StateStart = 0,
        StateRebootRequest = 1,
        StateBootloaderCheck = 2,
        StateFileTransfer = 3,
        StateIdle = 4, // finished or aborted
    };
    enum TransferStep : quint8 {
        StepCreate = 0,
        StepWrite = 1,
        StepTerminate = 2,
    };
    // Codes of sig_binaryFw_error.
    enum Error {
        ErrorNoFile = 1,         // start refused: no readable, non-empty ".bin" file selected
        ErrorNegativeAnswer = 2, // the module answered a file-transfer request negatively
        ErrorNoProgress = 3      // the module stopped answering: no step advanced within the no-progress time
    };

    explicit ModuleFirmwareUpdater(QObject *parent = nullptr);

    Q_INVOKABLE bool check_browse_file(QString _browseFile);
    Q_INVOKABLE void binary_upgrade_start();
    Q_INVOKABLE void getState_heartbeat();

    // Tests shorten the timers.
    void setHeartbeatInterval(int ms) { m_heartbeatTimer.setInterval(ms); }
    void setTransferInterval(int ms) { m_transferIntervalMs = ms; }
    void setNoProgressTimeout(int ms) { m_noProgressMs = ms; }
    int noProgressTimeout() const { return m_noProgressMs; }

    quint8 state() const { return transferState; }
    quint8 step() const { return transferStep; }
    bool isHeartbeatSeen() const { return m_heartbeatSeen; }
    bool isTransferRunning() const { return m_transferTimer.isActive(); }
    bool isHeartbeatRunning() const { return m_heartbeatTimer.isActive(); }
    quint8 moduleSystemId() const { return targetSystem; }
    quint8 moduleComponent() const { return targetComponent; }
    const ModuleImageFile &selectedFile() const { return m_binaryFile; }
    const mavlink::FileTransferHeader &currentRequest() const { return m_request; }

public slots:
    void sendConnectionHeartbeatCamera();
    // The gimbal's framing, for the heartbeat (wired to the session's version).
    void setMavlinkV1(bool version1) { m_heartbeatVersion1 = version1; }
    void processSendFileBinary();
    void receiveBinaryHandle(QByteArray data);

signals:
    void binaryFW_write_to_queue(mavlink_message_t message);
    void sig_binaryFw_percent(int _percent);
    void sig_binaryFw_error(int _err);
    void sig_binaryFw_CamState(bool _state);
    void sig_binaryFw_Success();
    // A ".bin" file was refused before any transfer (unreadable, empty, too large).
    void sig_binaryFw_fileError(QString _message);

private:
    void handleModuleMessage(const mavlink_message_t &msg);
    void handleFileTransferAnswer(const mavlink_message_t &msg);
    void abortTransfer(int error);
    void finishTransfer();
    // The transfer moved on: the no-progress watch starts again.
    void advanced();
    void resetRequest();
    void queue(mavlink_message_t msg);
    void sendRebootRequest();
    void sendSerialControl();
    void sendFileTransferRequest();

    MavlinkChannel m_channel;
    ModuleImageFile m_binaryFile;

    bool m_heartbeatSeen = false;
    quint8 transferState = StateIdle;
    quint8 transferStep = StepCreate;
    mavlink::FileTransferHeader m_request;
    mavlink::FileTransferHeader m_response;
    // The pending request has gone out at least once; only then can an answer match it.
    bool m_requestSent = false;
    quint32 fileOffset = 0;
    quint32 chunkIndex = 0;
    quint8 targetSystem = 0;
    quint8 targetComponent = 0;

    mavlink::CommandAck m_lastCommandAck;
    mavlink::Heartbeat m_lastHeartbeat;
    mavlink::SerialControl m_lastSerialControl;
    mavlink::SerialControl m_serialControlRequest;

    QTimer m_heartbeatTimer;
    QTimer m_transferTimer;
    QTimer m_noProgressTimer;
    int m_transferIntervalMs = kTransferIntervalMs;
    int m_noProgressMs = kDefaultNoProgressMs;
    bool m_heartbeatVersion1 = false;
};
