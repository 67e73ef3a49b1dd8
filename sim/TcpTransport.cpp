/*
 * Serves stream clients over TCP and pairs each accepted socket with its own GimbalChannel, so
 * bytes from two clients never meet in one parser. Parsed messages leave through messageReceived
 * tagged "tcp", while sendFrame() writes outgoing frames to the connected sockets. The m_clients
 * map is the shared state: an entry lives from onNewConnection() until the disconnect handler or
 * close() takes it out.
 */
#include "sim/TcpTransport.h"

TcpTransport::TcpTransport(QObject *parent)
    : QObject(parent)
    , m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpTransport::onNewConnection);
}

TcpTransport::~TcpTransport()
{
    // The handlers are cut first, because a socket torn down with m_server could otherwise emit
    // disconnected into a map that is already gone.
    const auto sockets = m_clients.keys();
    for (QTcpSocket *s : sockets)
        s->disconnect(this);
    qDeleteAll(m_clients);
    m_clients.clear();
}

bool TcpTransport::open(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_server.listen(address, port)) {
        if (error)
            *error = m_server.errorString();
        return false;
    }
    return true;
}

void TcpTransport::close()
{
    const bool wasOpen = m_server.isListening() || !m_clients.isEmpty();
    m_server.close();
    const auto sockets = m_clients.keys();
    for (QTcpSocket *s : sockets) {
        // Disconnecting before abort() keeps the disconnected handler from running, so
        // clientsChanged(0) is emitted once, after the loop.
        delete m_clients.take(s);
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    if (wasOpen) {
        emit clientsChanged(0);
        emit closed();
    }
}

void TcpTransport::sendFrame(const QByteArray &frame)
{
    for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it)
        if (it.key()->state() == QAbstractSocket::ConnectedState)
            it.key()->write(frame);
}

void TcpTransport::onNewConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        m_clients.insert(s, new GimbalChannel);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            GimbalChannel *channel = m_clients.value(s);
            if (!channel)
                return;
            for (const SimMessage &m : channel->parse(s->readAll()))
                emit messageReceived(QStringLiteral("tcp"), m);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            delete m_clients.take(s);
            s->deleteLater();
            emit clientsChanged(m_clients.size());
        });
        emit clientsChanged(m_clients.size());
    }
}
