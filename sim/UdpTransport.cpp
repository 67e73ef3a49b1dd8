/*
 * Exchanges SimMessage frames over one UDP socket. Incoming datagrams go through a single shared
 * m_channel and out as messageReceived. sendFrame() needs a bound socket and a peer, and silently
 * drops the frame until both exist.
 */
#include "sim/UdpTransport.h"

#include <QNetworkDatagram>

UdpTransport::UdpTransport(QObject *parent)
    : QObject(parent)
    , m_socket(this)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpTransport::onReadyRead);
}

bool UdpTransport::open(const QHostAddress &address, quint16 port, QString *error)
{
    // A repeated open() rebinds without emitting closed.
    m_socket.close();
    // Shared, because the tool binds the same port number on the any-address.
    if (!m_socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error = m_socket.errorString();
        return false;
    }
    return true;
}

void UdpTransport::setPeer(const QHostAddress &address, quint16 port)
{
    m_peer = address;
    m_peerPort = port;
    // A null address or port 0 switches back to learning the peer from incoming datagrams.
    m_fixedPeer = !address.isNull() && port != 0;
}

void UdpTransport::close()
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return;
    m_socket.close();
    emit closed();
}

void UdpTransport::sendFrame(const QByteArray &frame)
{
    if (!isOpen() || m_peer.isNull() || m_peerPort == 0)
        return;
    m_socket.writeDatagram(frame, m_peer, m_peerPort);
}

void UdpTransport::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram();
        if (!d.isValid())
            continue;
        // Updated before the messages are emitted, so a reply sent from a connected slot already
        // reaches this sender.
        if (!m_fixedPeer) {
            m_peer = d.senderAddress();
            m_peerPort = quint16(d.senderPort());
        }
        for (const SimMessage &m : m_channel.parse(d.data()))
            emit messageReceived(QStringLiteral("udp"), m);
    }
}
