#pragma once

#include "sim/GimbalChannel.h"
#include "sim/SimMessage.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// The controller's Wi-Fi datagram service: listens on an address and port
// and answers whoever sent to it last (or a fixed peer, when one is set).
class UdpTransport : public QObject
{
    Q_OBJECT
public:
    explicit UdpTransport(QObject *parent = nullptr);

    bool open(const QHostAddress &address, quint16 port, QString *error = nullptr);
    bool isOpen() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 localPort() const { return m_socket.localPort(); }
    QHostAddress localAddress() const { return m_socket.localAddress(); }
    void setPeer(const QHostAddress &address, quint16 port);
    QHostAddress peerAddress() const { return m_peer; }
    quint16 peerPort() const { return m_peerPort; }

public slots:
    void sendFrame(const QByteArray &frame);
    void close();

signals:
    void messageReceived(const QString &transport, const SimMessage &message);
    void closed();

private:
    void onReadyRead();

    QUdpSocket m_socket;
    GimbalChannel m_channel;
    QHostAddress m_peer;
    quint16 m_peerPort = 0;
    bool m_fixedPeer = false;
};
