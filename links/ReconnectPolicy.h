#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class WifiLink;
class SerialLink;

// How a lost gimbal is found again.
//
// Serial: once a gimbal has answered on a port, losing it (silence, or a
// device that vanished) does not end the search. Every retry interval the
// same device is opened afresh (a fresh open discards what the device
// buffered meanwhile), a few times; then the ordinary scan runs over every
// port, the last good one first; when that fails, the same device again, and
// so on until a gimbal answers, the user picks a port or disconnects. Every
// open restarts the session's heartbeat and stream requests, so the gimbal
// is taken back by itself and its parameters are read again. Nothing is
// opened while the port is in upgrade mode: the flasher owns it then.
//
// A user's CONNECT always closes the port and opens it again in normal mode,
// whatever state an earlier failure left it in.
//
// Wi-Fi: the link itself repairs a broken connection, rebuilding its sockets
// every 3 s with no limit once the session reports the connection broken,
// until a heartbeat comes back; this class only stays out of its way.
class ReconnectPolicy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool searching READ isSearching NOTIFY searchingChanged)
    Q_PROPERTY(QString lostPort READ lostPort NOTIFY searchingChanged)
public:
    ReconnectPolicy(SerialLink *serial, WifiLink *socket, QObject *parent = nullptr);

    // Time between two attempts (2000 ms); tests shorten it.
    void setRetryInterval(int ms);
    int retryInterval() const { return m_retry.interval(); }
    // Fresh opens of the lost device before a full scan (3).
    void setSameDeviceTries(int tries) { m_sameDeviceTries = qMax(1, tries); }

    bool isSearching() const { return m_retry.isActive(); }
    // The device the gimbal was lost on ("" when none is being looked for).
    QString lostPort() const { return isSearching() ? m_port : QString(); }
    int attempts() const { return m_attempts; }
    // Retry periods gone by in this search, with or without an attempt.
    int retryTicks() const { return m_ticks; }

    // The user's CONNECT on a serial port: stop looking, open it anew.
    Q_INVOKABLE void connectSerial(const QString &portName, bool resetGimbal);
    // The user's DISCONNECT: stop looking and close the port.
    Q_INVOKABLE void disconnectSerial();

public slots:
    // Wired to the session's isSystemConnectedChanged.
    void systemConnectedChanged(bool connected);

signals:
    void searchingChanged(bool searching);

private:
    void startSearching();
    void stopSearching();
    void attempt();
    void scanFailed();

    SerialLink *m_serial;
    WifiLink *m_socket;
    QTimer m_retry;
    QElapsedTimer m_clock;
    qint64 m_lastSerialData = -1;
    qint64 m_lastWifiData = -1;
    QString m_port;
    bool m_connected = false;
    bool m_scanning = false;
    int m_sameDeviceTries = 3;
    int m_tries = 0;
    int m_attempts = 0;
    int m_ticks = 0;
};
