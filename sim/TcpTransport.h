#pragma once

#include "sim/GimbalChannel.h"
#include "sim/SimMessage.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// The controller's Wi-Fi stream service: accepts clients and sends every
// frame to all of them; each client's bytes are parsed on their own.
class TcpTransport : public QObject
{
    Q_OBJECT
public:
    explicit TcpTransport(QObject *parent = nullptr);
    ~TcpTransport() override;

    bool open(const QHostAddress &address, quint16 port, QString *error = nullptr);
    bool isOpen() const { return m_server.isListening(); }
    quint16 localPort() const { return m_server.serverPort(); }
    int clientCount() const { return m_clients.size(); }

public slots:
    void sendFrame(const QByteArray &frame);
    // Drops every client and stops listening.
    void close();

signals:
    void messageReceived(const QString &transport, const SimMessage &message);
    void clientsChanged(int count);
    void closed();

private:
    void onNewConnection();

    QTcpServer m_server;
    QHash<QTcpSocket *, GimbalChannel *> m_clients;
};
