#include "links/WifiLink.h"

#include "core/SupportLog.h"
#include "links/LinkNames.h"

#include <QNetworkDatagram>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

// The bearer API is the only place Qt 5 names the active wireless network.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>
QT_WARNING_POP

namespace {

const char *const kNetworkGroup = "Network";
const char *const kAddressKey = "IPAddress";
const char *const kPortKey = "PORTAddress";
const int kSocketBufferSize = 131072;

QString storeKey(const char *key)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(kNetworkGroup), QLatin1String(key));
}

} // namespace

WifiLink::WifiLink(QObject *parent)
    : QObject(parent)
{
    m_streamSocket = new QTcpSocket(this);
    connect(m_streamSocket, &QTcpSocket::readyRead, this, &WifiLink::getProtocolMessage);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    connect(m_checkTimer, &QTimer::timeout, this, &WifiLink::checkConnection);
    getIpAddress();
    m_datagramSocket = new QUdpSocket(this);
    connect(m_datagramSocket, &QUdpSocket::readyRead, this, &WifiLink::getProtocolMessage);
}

WifiLink::~WifiLink()
{
    m_checkTimer->stop();
    m_streamSocket->disconnectFromHost();
    m_datagramSocket->disconnectFromHost();
    setIsSocketConnected(false);
}

void WifiLink::setIsSocketConnected(bool value)
{
    m_isSocketConnected = value;
    emit isSocketConnectedChanged(value);
}

void WifiLink::setMessage(const QString &value)
{
    m_message = value;
    emit messageChanged(value);
}

void WifiLink::setInterfaceEntries(const QList<NetworkDetection::InterfaceEntry> &entries)
{
    m_fixedInterfaces = true;
    m_interfaces = entries;
}

bool WifiLink::isCheckRunning() const
{
    return m_checkTimer->isActive();
}

bool WifiLink::parsePort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535) {
        *port = 0;
        return false;
    }
    *port = quint16(value);
    return true;
}

bool WifiLink::detectNetwork()
{
    const NetworkDetection::Result r = NetworkDetection::detect(
        m_fixedInterfaces ? m_interfaces : NetworkDetection::systemInterfaces());
    // Once seen, a network stays known for the run.
    m_networkFound = m_networkFound || r.networkFound;
    m_useStream = m_useStream || r.useStream;
    return m_networkFound;
}

void WifiLink::startCheck()
{
    m_checkTimer->start(m_checkIntervalMs);
}

void WifiLink::tryConnect(bool cmd)
{
    linkMode = 0;
    connectRetryCount = 0;
    connectionAttempt(cmd);
}

void WifiLink::connectionAttempt(bool cmd)
{
    if (!cmd) {
        m_checkTimer->stop();
        m_streamSocket->disconnectFromHost();
        m_datagramSocket->disconnectFromHost();
        setIsSocketConnected(false);
        m_gimbalLink.clear();
        return;
    }
    if (!detectNetwork()) {
        setIsSocketConnected(false);
        return;
    }
    if (!m_useStream) {
        tryUDP_Connect(peerAddress, peerPortText);
        startCheck();
        emit checkUDPNetwork();
        return;
    }
    // The stream peer must be an address: a name would send the wait into a
    // host lookup the controller's network cannot answer.
    const QHostAddress host(peerAddress);
    if (host.isNull() || peerPort == 0) {
        setIsSocketConnected(false);
        return;
    }
    if (m_streamSocket->state() != QAbstractSocket::ConnectedState) {
        m_streamSocket->abort();
        m_streamSocket->connectToHost(host, peerPort, QIODevice::ReadWrite);
    }
    if (m_streamSocket->waitForConnected(m_streamWaitMs)) {
        startCheck();
        setIsSocketConnected(true);
    } else {
        m_streamSocket->abort();
        setIsSocketConnected(false);
    }
}

void WifiLink::tryUDP_Connect(QString _ip_connect, QString _port_connect)
{
    peerAddress = _ip_connect;
    peerPortText = _port_connect;
    const bool portOk = parsePort(_port_connect, &peerPort);
    const bool addressOk = !QHostAddress(_ip_connect).isNull();
    m_datagramSocket->close();
    if (!portOk || !addressOk) {
        // Nothing to bind to and nothing worth keeping: treat it as a failed bind.
        m_bindOk = false;
        return;
    }
    if (m_remembersAddress)
        udp_save_ipAddress(peerAddress, peerPortText);
    const quint16 local = m_localPort < 0 ? peerPort : quint16(m_localPort);
    m_bindOk = m_datagramSocket->bind(bindAddress, local, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!m_bindOk) {
        qCWarning(supportLog).noquote() << "wifi: cannot listen on port" << local << "-"
                                        << m_datagramSocket->errorString();
        return;
    }
    qCInfo(supportLog).noquote() << "wifi: datagrams to" << peerAddress << "port" << peerPort;
    const QHostAddress group(peerAddress);
    if (group.isMulticast())
        m_datagramSocket->joinMulticastGroup(group);
    m_datagramSocket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBufferSize);
    m_datagramSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);
    connect(m_datagramSocket, &QUdpSocket::readyRead, this, &WifiLink::getProtocolMessage, Qt::UniqueConnection);
}

quint16 WifiLink::localPort() const
{
    return m_datagramSocket->localPort();
}

void WifiLink::protocolMessageReadyToSend(const char *_buf, uint _len)
{
    if (!_buf)
        return;
    if (m_useStream) {
        if (m_streamSocket->state() == QAbstractSocket::ConnectedState)
            m_streamSocket->write(_buf, qint64(_len));
        return;
    }
    m_datagramSocket->writeDatagram(_buf, qint64(_len), QHostAddress(peerAddress), peerPort);
}

bool WifiLink::acceptDatagram(const QByteArray &data, const QHostAddress &from, quint16 fromPort)
{
    m_senderAddress = from;
    senderPort = fromPort;
    // A socket bound to any address reports IPv4 senders as IPv4-mapped IPv6
    // addresses, so compare the addresses themselves, not their text.
    const QHostAddress peer(peerAddress);
    if (peer.isNull() || !from.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
        return false;
    emit protocolMessageReadyToProcess(data);
    return true;
}

void WifiLink::getProtocolMessage()
{
    // Pending datagrams in arrival order, each one going on by itself, but
    // only a batch per turn of the event loop: a flood must not keep the
    // window (and a quit) waiting. The rest is read on the next turn.
    m_drainQueued = false;
    int taken = 0;
    while (m_datagramSocket->hasPendingDatagrams()) {
        if (taken == kDatagramsPerTurn) {
            if (!m_drainQueued) {
                m_drainQueued = true;
                QMetaObject::invokeMethod(this, &WifiLink::getProtocolMessage, Qt::QueuedConnection);
            }
            break;
        }
        const QNetworkDatagram d = m_datagramSocket->receiveDatagram();
        if (!d.isValid())
            break;
        ++taken;
        acceptDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
    // The stream's peer is fixed by the connect itself, so its bytes need no
    // sender check.
    if (m_streamSocket->bytesAvailable() > 0) {
        const QByteArray data = m_streamSocket->readAll();
        m_streamSocket->flush();
        emit protocolMessageReadyToProcess(data);
    }
}

void WifiLink::readyRead()
{
    if (!m_datagramSocket->hasPendingDatagrams())
        return;
    const QNetworkDatagram d = m_datagramSocket->receiveDatagram();
    if (d.isValid())
        acceptDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
}

void WifiLink::checkConnection()
{
    m_checkTimer->stop();
    // The session found the gimbal, over this link or the serial one: nothing to retry.
    const bool connected = !m_gimbalLink.isEmpty();
    switch (linkMode) {
    case 0:
    case 2:
        if (connected) {
            connectRetryCount = 0;
            m_wasConnected = true;
        } else if (connectRetryCount < connectRetryLimit) {
            const qint32 retries = connectRetryCount + 1;
            if (linkMode == 0) {
                connectRetryCount = retries;
                connectionAttempt(true);
            } else {
                // A rebuild starts its count afresh; keep this cycle's count
                // across it, or the retries after a connection never run out.
                rebuildSockets();
                connectRetryCount = retries;
            }
        } else {
            connectionAttempt(false);
            connectRetryCount = 0;
        }
        break;
    case 3:
        if (connected) {
            connectRetryCount = 0;
            m_wasConnected = true;
        } else {
            rebuildSockets();
        }
        break;
    default:
        break;
    }
}

void WifiLink::makeSockets()
{
    m_streamSocket = new QTcpSocket(this);
    connect(m_streamSocket, &QTcpSocket::readyRead, this, &WifiLink::getProtocolMessage);
    m_datagramSocket = new QUdpSocket(this);
    connect(m_datagramSocket, &QUdpSocket::readyRead, this, &WifiLink::getProtocolMessage);
}

void WifiLink::rebuildSockets()
{
    // The old sockets may be the ones whose signal brought us here: cut them
    // off and let the event loop delete them.
    for (QAbstractSocket *old :
         {static_cast<QAbstractSocket *>(m_streamSocket), static_cast<QAbstractSocket *>(m_datagramSocket)}) {
        QObject::disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }
    makeSockets();
    connectRetryCount = 0;
    if (m_wasConnected) {
        if (linkMode != 3)
            linkMode = 2;
        connectionAttempt(true);
    } else {
        linkMode = 1;
        connectionAttempt(false);
    }
}

void WifiLink::connectionBroken_tryFixed()
{
    // A gimbal lost on the serial link is not this link's to repair.
    if (m_gimbalLink != LinkNames::wifi())
        return;
    linkMode = 3;
    rebuildSockets();
    m_gimbalLink.clear();
}

void WifiLink::gimbalLinkChanged(const QString &link)
{
    m_gimbalLink = link;
}

void WifiLink::wakeupApp(Qt::ApplicationState state)
{
    // Only noted. On a desktop the state follows the window's focus, and
    // rebuilding the sockets on every return dropped a working stream link;
    // a link that really broke is repaired by the connection checks.
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationInactive)
        m_wasInactive = true;
}

void WifiLink::setIP(QString _IP, QString _PORT)
{
    peerAddress = _IP;
    parsePort(_PORT, &peerPort);
    // Only an address is worth keeping; the stored port text stays as it was.
    if (!QHostAddress(_IP).isNull())
        udp_save_ipAddress(peerAddress, peerPortText);
}

void WifiLink::udp_save_ipAddress(QString _ipAddress, QString _port)
{
    QSettings store(settingsOrganisation(), settingsApplication());
    store.setValue(storeKey(kAddressKey), _ipAddress);
    store.setValue(storeKey(kPortKey), _port);
}

QString WifiLink::getIpAddress()
{
    QSettings store(settingsOrganisation(), settingsApplication());
    peerAddress = store.value(storeKey(kAddressKey)).toString();
    peerPortText = store.value(storeKey(kPortKey)).toString();
    emit sigGetIpAddress(peerAddress, peerPortText);
    return peerAddress;
}

QString WifiLink::getIP()
{
    return peerAddress;
}

void WifiLink::disconnect()
{
    m_datagramSocket->close();
}

void WifiLink::socketSetting(QString ipAddress, int portNumber)
{
    if (m_streamSocket->isOpen()) {
        m_streamSocket->close();
        setIsSocketConnected(false);
        return;
    }
    peerAddress = ipAddress;
    if (portNumber > 0 && portNumber <= 65535)
        peerPort = quint16(portNumber);
}

QString WifiLink::getWifiName()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QNetworkConfigurationManager manager;
    const auto configs = manager.allConfigurations();
    for (const QNetworkConfiguration &c : configs) {
        if (c.bearerType() == QNetworkConfiguration::BearerWLAN && c.state().testFlag(QNetworkConfiguration::Active))
            return c.name();
    }
    QT_WARNING_POP
    return QStringLiteral("_ _ _ _");
}

qint64 WifiLink::pendingBytes() const
{
    return m_streamSocket && m_streamSocket->isOpen() ? m_streamSocket->bytesToWrite() : 0;
}
