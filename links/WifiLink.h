#pragma once

#include "links/LinkStore.h"
#include "links/NetworkDetection.h"

#include <QHostAddress>
#include <QObject>

class QTcpSocket;
class QTimer;
class QUdpSocket;

// The Wi-Fi link to a gimbal controller: finds the controller's network from
// the computer's own addresses, talks to it over datagrams or a stream, checks
// every few seconds whether the session found the gimbal and retries or
// rebuilds its sockets. It never looks at the bytes it carries.
class WifiLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool m_isSocketConnected READ getIsSocketConnected WRITE setIsSocketConnected NOTIFY isSocketConnectedChanged)
    Q_PROPERTY(QString m_message READ getMessage WRITE setMessage NOTIFY messageChanged)
public:
    explicit WifiLink(QObject *parent = nullptr);
    ~WifiLink() override;

    bool getIsSocketConnected() const { return m_isSocketConnected; }
    void setIsSocketConnected(bool value);
    QString getMessage() const { return m_message; }
    void setMessage(const QString &value);

    // Interval of the connection check (3000 ms).
    void setCheckInterval(int ms) { m_checkIntervalMs = ms; }
    // Decide the network from these entries instead of the system's interfaces.
    void setInterfaceEntries(const QList<NetworkDetection::InterfaceEntry> &entries);
    int currentLinkMode() const { return linkMode; }
    bool isStreamTransport() const { return m_useStream; }
    bool isCheckRunning() const;
    QString gimbalLink() const { return m_gimbalLink; }
    bool lastBindOk() const { return m_bindOk; }
    // Bytes written to the stream but not yet handed to the system (datagrams leave at once).
    qint64 pendingBytes() const;
    // Local address of the datagram socket (any IPv4 address); takes effect at the next bind.
    void setBindAddress(const QHostAddress &address) { bindAddress = address; }
    // Local port of the datagram socket: -1 the gimbal's own port (the
    // window's way), 0 any free port, else that port. Next bind.
    void setLocalPort(int port) { m_localPort = port; }
    quint16 localPort() const;
    // Whether a datagram address is kept in the settings for the next start
    // (the window does; a one-off command line must not replace it).
    void setRemembersAddress(bool on) { m_remembersAddress = on; }

    static QString settingsOrganisation() { return LinkStore::organisation(); }
    static QString settingsApplication() { return LinkStore::application(); }

signals:
    void protocolMessageReadyToProcess(QByteArray msg);
    void isSocketConnectedChanged(bool socketState);
    void checkUDPNetwork();
    void messageChanged(QString);
    void sigGetIpAddress(QString _IpAddress, QString _PortAddress);

public slots:
    void tryConnect(bool cmd);
    void protocolMessageReadyToSend(const char *_buf, uint _len);
    void getProtocolMessage();
    void checkConnection();
    void wakeupApp(Qt::ApplicationState state);
    void connectionBroken_tryFixed();
    // The link the session's gimbal is connected over ("serial", "wifi"),
    // empty while none is: the checks and the repair go by it.
    void gimbalLinkChanged(const QString &link);
    void tryUDP_Connect(QString _ip_connect, QString _port_connect);
    void setIP(QString _IP, QString _PORT);
    void udp_save_ipAddress(QString _ipAddress, QString _port);
    QString getIpAddress();
    QString getIP();
    void disconnect();
    void readyRead();
    void socketSetting(QString ipAddress, int portNumber);
    QString getWifiName();

private:
    bool detectNetwork();
    void connectionAttempt(bool cmd);
    void rebuildSockets();
    void makeSockets();
    void startCheck();
    bool acceptDatagram(const QByteArray &data, const QHostAddress &from, quint16 fromPort);
    static bool parsePort(const QString &text, quint16 *port);

    bool m_wasInactive = false;
    qint32 connectRetryLimit = 3;
    qint32 connectRetryCount = 0;
    QTcpSocket *m_streamSocket = nullptr;
    QTimer *m_checkTimer = nullptr;
    bool m_wasConnected = false;
    QString m_gimbalLink;
    qint32 linkMode = 0;
    QUdpSocket *m_datagramSocket = nullptr;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress m_senderAddress;
    quint16 senderPort = 0;
    bool m_isSocketConnected = false;
    QString peerAddress = QStringLiteral("192.168.15.240");
    QString peerPortText = QStringLiteral("14564");
    quint16 peerPort = 14564;
    QString m_message;
    bool m_networkFound = false;
    bool m_useStream = false;
    bool m_bindOk = false;

    // Datagrams read in one turn of the event loop.
    static constexpr int kDatagramsPerTurn = 32;
    bool m_drainQueued = false;
    int m_checkIntervalMs = 3000;
    int m_streamWaitMs = 3000;
    int m_localPort = -1;
    bool m_remembersAddress = true;
    bool m_fixedInterfaces = false;
    QList<NetworkDetection::InterfaceEntry> m_interfaces;
};
