#include "links/tcpSocketConnection.h"

#include "core/SharedState.h"
#include "core/SupportLog.h"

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

bool wifiSlotSet()
{
    return SharedState::valueBuffer().value(SharedState::kWifiConnectedSlot).toBool();
}

} // namespace

tcpSocketConnection::tcpSocketConnection(QObject *parent)
    : QObject(parent)
{
    streamSocket = new QTcpSocket(this);
    connect(streamSocket, &QTcpSocket::readyRead, this, &tcpSocketConnection::getProtocolMessage);
    checkTimer = new QTimer(this);
    checkTimer->setSingleShot(true);
    connect(checkTimer, &QTimer::timeout, this, &tcpSocketConnection::checkConnection);
    SharedState::resetValueBuffer();
    getIpAddress();
    datagramSocket = new QUdpSocket(this);
    connect(datagramSocket, &QUdpSocket::readyRead, this, &tcpSocketConnection::getProtocolMessage);
}

tcpSocketConnection::~tcpSocketConnection()
{
    checkTimer->stop();
    streamSocket->disconnectFromHost();
    datagramSocket->disconnectFromHost();
    setIsSocketConnected(false);
}

void tcpSocketConnection::setIsSocketConnected(bool value)
{
    isSocketConnected = value;
    emit isSocketConnectedChanged(value);
}

void tcpSocketConnection::setMessage(const QString &value)
{
    message = value;
    emit messageChanged(value);
}

void tcpSocketConnection::setInterfaceEntries(const QList<NetworkDetection::InterfaceEntry> &entries)
{
    m_fixedInterfaces = true;
    m_interfaces = entries;
}

bool tcpSocketConnection::isCheckRunning() const
{
    return checkTimer->isActive();
}

bool tcpSocketConnection::parsePort(const QString &text, quint16 *port)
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

bool tcpSocketConnection::detectNetwork()
{
    const NetworkDetection::Result r = NetworkDetection::detect(
        m_fixedInterfaces ? m_interfaces : NetworkDetection::systemInterfaces());
    // Once seen, a network stays known for the run.
    networkFound = networkFound || r.networkFound;
    useStream = useStream || r.useStream;
    return networkFound;
}

void tcpSocketConnection::startCheck()
{
    checkTimer->start(m_checkIntervalMs);
}

void tcpSocketConnection::tryConnect(bool cmd)
{
    linkMode = 0;
    connectRetryCount = 0;
    connectionAttempt(cmd);
}

void tcpSocketConnection::connectionAttempt(bool cmd)
{
    SharedState::systemConnectedFlag() = false;
    if (!cmd) {
        checkTimer->stop();
        streamSocket->disconnectFromHost();
        datagramSocket->disconnectFromHost();
        setIsSocketConnected(false);
        SharedState::valueBuffer()[SharedState::kWifiConnectedSlot] = false;
        return;
    }
    if (!detectNetwork()) {
        setIsSocketConnected(false);
        return;
    }
    if (!useStream) {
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
    if (streamSocket->state() != QAbstractSocket::ConnectedState) {
        streamSocket->abort();
        streamSocket->connectToHost(host, peerPort, QIODevice::ReadWrite);
    }
    if (streamSocket->waitForConnected(m_streamWaitMs)) {
        startCheck();
        setIsSocketConnected(true);
    } else {
        streamSocket->abort();
        setIsSocketConnected(false);
    }
}

void tcpSocketConnection::tryUDP_Connect(QString _ip_connect, QString _port_connect)
{
    peerAddress = _ip_connect;
    peerPortText = _port_connect;
    const bool portOk = parsePort(_port_connect, &peerPort);
    const bool addressOk = !QHostAddress(_ip_connect).isNull();
    datagramSocket->close();
    if (!portOk || !addressOk) {
        // Nothing to bind to and nothing worth keeping: treat it as a failed bind.
        bindOk = false;
        return;
    }
    if (m_remembersAddress)
        udp_save_ipAddress(peerAddress, peerPortText);
    const quint16 local = m_localPort < 0 ? peerPort : quint16(m_localPort);
    bindOk = datagramSocket->bind(bindAddress, local, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!bindOk) {
        qCWarning(supportLog).noquote() << "wifi: cannot listen on port" << local << "-"
                                        << datagramSocket->errorString();
        return;
    }
    qCInfo(supportLog).noquote() << "wifi: datagrams to" << peerAddress << "port" << peerPort;
    const QHostAddress group(peerAddress);
    if (group.isMulticast())
        datagramSocket->joinMulticastGroup(group);
    datagramSocket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBufferSize);
    datagramSocket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBufferSize);
    connect(datagramSocket, &QUdpSocket::readyRead, this, &tcpSocketConnection::getProtocolMessage,
            Qt::UniqueConnection);
}

quint16 tcpSocketConnection::localPort() const
{
    return datagramSocket->localPort();
}

void tcpSocketConnection::protocolMessageReadyToSend(const char *_buf, uint _len)
{
    if (!_buf)
        return;
    if (useStream) {
        if (streamSocket->state() == QAbstractSocket::ConnectedState)
            streamSocket->write(_buf, qint64(_len));
        return;
    }
    datagramSocket->writeDatagram(_buf, qint64(_len), QHostAddress(peerAddress), peerPort);
}

bool tcpSocketConnection::acceptDatagram(const QByteArray &data, const QHostAddress &from, quint16 fromPort)
{
    senderAddress = from;
    senderPort = fromPort;
    // A socket bound to any address reports IPv4 senders as IPv4-mapped IPv6
    // addresses, so compare the addresses themselves, not their text.
    const QHostAddress peer(peerAddress);
    if (peer.isNull() || !from.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
        return false;
    emit protocolMessageReadyToProcess(data);
    return true;
}

void tcpSocketConnection::getProtocolMessage()
{
    // Pending datagrams in arrival order, each one going on by itself, but
    // only a batch per turn of the event loop: a flood must not keep the
    // window (and a quit) waiting. The rest is read on the next turn.
    m_drainQueued = false;
    int taken = 0;
    while (datagramSocket->hasPendingDatagrams()) {
        if (taken == kDatagramsPerTurn) {
            if (!m_drainQueued) {
                m_drainQueued = true;
                QMetaObject::invokeMethod(this, &tcpSocketConnection::getProtocolMessage, Qt::QueuedConnection);
            }
            break;
        }
        const QNetworkDatagram d = datagramSocket->receiveDatagram();
        if (!d.isValid())
            break;
        ++taken;
        acceptDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
    // The stream's peer is fixed by the connect itself, so its bytes need no
    // sender check.
    if (streamSocket->bytesAvailable() > 0) {
        const QByteArray data = streamSocket->readAll();
        streamSocket->flush();
        emit protocolMessageReadyToProcess(data);
    }
}

void tcpSocketConnection::readyRead()
{
    if (!datagramSocket->hasPendingDatagrams())
        return;
    const QNetworkDatagram d = datagramSocket->receiveDatagram();
    if (d.isValid())
        acceptDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
}

void tcpSocketConnection::checkConnection()
{
    checkTimer->stop();
    const bool connected = SharedState::systemConnectedFlag();
    switch (linkMode) {
    case 0:
    case 2:
        if (connected) {
            connectRetryCount = 0;
            wasConnected = true;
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
            wasConnected = true;
        } else {
            rebuildSockets();
        }
        break;
    default:
        break;
    }
}

void tcpSocketConnection::makeSockets()
{
    streamSocket = new QTcpSocket(this);
    connect(streamSocket, &QTcpSocket::readyRead, this, &tcpSocketConnection::getProtocolMessage);
    datagramSocket = new QUdpSocket(this);
    connect(datagramSocket, &QUdpSocket::readyRead, this, &tcpSocketConnection::getProtocolMessage);
}

void tcpSocketConnection::rebuildSockets()
{
    // The old sockets may be the ones whose signal brought us here: cut them
    // off and let the event loop delete them.
    for (QAbstractSocket *old :
         {static_cast<QAbstractSocket *>(streamSocket), static_cast<QAbstractSocket *>(datagramSocket)}) {
        QObject::disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }
    makeSockets();
    connectRetryCount = 0;
    if (wasConnected) {
        if (linkMode != 3)
            linkMode = 2;
        connectionAttempt(true);
    } else {
        linkMode = 1;
        connectionAttempt(false);
    }
}

void tcpSocketConnection::connectionBroken_tryFixed()
{
    if (!wifiSlotSet())
        return;
    linkMode = 3;
    rebuildSockets();
    SharedState::systemConnectedFlag() = false;
}

void tcpSocketConnection::wakeupApp(Qt::ApplicationState state)
{
    // Only noted. On a desktop the state follows the window's focus, and
    // rebuilding the sockets on every return dropped a working stream link;
    // a link that really broke is repaired by the connection checks.
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationInactive)
        wasInactive = true;
}

void tcpSocketConnection::setIP(QString _IP, QString _PORT)
{
    peerAddress = _IP;
    parsePort(_PORT, &peerPort);
    // Only an address is worth keeping; the stored port text stays as it was.
    if (!QHostAddress(_IP).isNull())
        udp_save_ipAddress(peerAddress, peerPortText);
}

void tcpSocketConnection::udp_save_ipAddress(QString _ipAddress, QString _port)
{
    QSettings store(settingsOrganisation(), settingsApplication());
    store.setValue(storeKey(kAddressKey), _ipAddress);
    store.setValue(storeKey(kPortKey), _port);
}

QString tcpSocketConnection::getIpAddress()
{
    QSettings store(settingsOrganisation(), settingsApplication());
    peerAddress = store.value(storeKey(kAddressKey)).toString();
    peerPortText = store.value(storeKey(kPortKey)).toString();
    emit sigGetIpAddress(peerAddress, peerPortText);
    return peerAddress;
}

QString tcpSocketConnection::getIP()
{
    return peerAddress;
}

void tcpSocketConnection::disconnect()
{
    datagramSocket->close();
}

void tcpSocketConnection::socketSetting(QString ipAddress, int portNumber)
{
    if (streamSocket->isOpen()) {
        streamSocket->close();
        setIsSocketConnected(false);
        return;
    }
    peerAddress = ipAddress;
    if (portNumber > 0 && portNumber <= 65535)
        peerPort = quint16(portNumber);
}

QString tcpSocketConnection::getWifiName()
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

qint64 tcpSocketConnection::pendingBytes() const
{
    return streamSocket && streamSocket->isOpen() ? streamSocket->bytesToWrite() : 0;
}
