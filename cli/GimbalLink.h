#pragma once

#include "mavlink/MavlinkChannel.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class GimbalSession;
class WifiLink;
class SerialLink;

// One gimbal for the console program: the session and the serial or Wi-Fi
// link wired as the application wires them, and bounded waits on the
// session's own signals (connection, parameter read, checked writes).
class GimbalLink : public QObject
{
    Q_OBJECT
public:
    explicit GimbalLink(QObject *parent = nullptr);
    ~GimbalLink() override;

    // The serial devices the window's search tries: the system's ports and
    // the extra ports of the settings.
    static QStringList candidatePorts();

    // False with openFailure() saying why (permission, busy, gone).
    bool openSerial(const QString &path);
    // `localPort` 0: any free port.
    bool openUdp(const QString &host, quint16 port, int localPort = 0);
    void close();
    QString openFailure() const { return m_openFailure; }
    // Why no connection came, from what did arrive: heartbeats of systems
    // the session does not take for a gimbal, other frames, or nothing.
    QString silenceReason(int ms) const;
    // Keeps the session's frames off the serial port (a device in its
    // bootloader would take them for the end of the bootloader).
    void setSessionMuted(bool muted);
    bool serialOpen() const;

    // Waits for the gimbal's first heartbeat; false after `ms`.
    bool waitConnected(int ms);
    // Waits until the whole parameter set has been read; false after `ms` or
    // when the read gave up.
    bool waitParameters(int ms);

    GimbalSession *session() const { return m_session.get(); }
    SerialLink *serial() const { return m_serial.get(); }
    QString where() const { return m_where; }

    // Runs the event loop until `done` holds or `ms` pass.
    static bool waitFor(const std::function<bool()> &done, int ms);

private:
    std::unique_ptr<GimbalSession> m_session;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<WifiLink> m_socket;
    QString m_where;
    QString m_openFailure;
    void watch(const QByteArray &bytes);

    QMetaObject::Connection m_sessionToSerial;
    MavlinkChannel m_watchChannel;
    QSet<int> m_heartbeatSystems;
    bool m_muted = false;
};
