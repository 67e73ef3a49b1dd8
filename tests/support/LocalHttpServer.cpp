/*
 * Serves HTTP from a route table to sockets that are read and answered in the owner's event loop.
 * Bytes gather per socket in m_pending until a whole request is there; it is then logged,
 * announced by requestReceived and answered, in that order. Routes are looked up without the
 * query, and a handler can return a Response whose behaviour makes the answer go wrong on purpose.
 */
#include "support/LocalHttpServer.h"

#include <QTcpSocket>
#include <QUrl>

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 LocalHttpServer::port() const
{
    return m_server.serverPort();
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Both overloads fill the same table, so the last registration for a path replaces the earlier
// one, whichever kind it was.
void LocalHttpServer::route(const QByteArray &path, const Handler &handler)
{
    m_routes.insert(path, handler);
}

void LocalHttpServer::route(const QByteArray &path, const Response &response)
{
    // The response is captured by value, so later changes to the caller's object do not reach the
    // route.
    m_routes.insert(path, [response](const Request &) { return response; });
}

void LocalHttpServer::routeBody(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    Response r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    route(path, r);
}

void LocalHttpServer::redirect(const QByteArray &path, const QByteArray &location, int status)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", location});
    route(path, r);
}

void LocalHttpServer::clearRoutes()
{
    m_routes.clear();
}

QList<LocalHttpServer::Request> LocalHttpServer::requestsFor(const QByteArray &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        const int q = r.path.indexOf('?');
        // The query is cut off before comparing: a request for "/list?page=2" is found under
        // "/list".
        if ((q < 0 ? r.path : r.path.left(q)) == path)
            out.append(r);
    }
    return out;
}

QList<QPair<QString, QString>> LocalHttpServer::formFields(const QByteArray &encoded)
{
    QList<QPair<QString, QString>> out;
    if (encoded.isEmpty())
        return out;
    for (const QByteArray &pair : encoded.split('&')) {
        const int eq = pair.indexOf('=');
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs must become spaces before percent decoding, or an encoded plus would be lost
        // too: "a%2Bb+c" gives "a+b c". A field without "=" gets an empty value, and further "="
        // signs stay in the value.
        k.replace('+', ' ');
        v.replace('+', ' ');
        out.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    return out;
}

void LocalHttpServer::onNewConnection()
{
    // One newConnection signal may cover several waiting sockets, so all are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            // Deletion is deferred because this runs inside a signal of the socket itself.
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buf = m_pending[socket];
    buf += socket->readAll();
    // TCP keeps no request boundaries: a read may bring half a request or several. An incomplete
    // one stays in the buffer untouched and is parsed again from its start when more arrives.
    for (;;) {
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        Request req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        const int q = req.path.indexOf('?');
        if (q >= 0)
            req.query = req.path.mid(q + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped; a repeated header
            // keeps its last value.
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const int length = req.headers.value("content-length", "0").toInt();
        // The 4 is the blank line's "\r\n\r\n". A missing or unreadable Content-Length counts as
        // 0, so such a request is complete once its head is.
        if (buf.size() < headerEnd + 4 + length)
            return;
        req.body = buf.mid(headerEnd + 4, length);
        buf.remove(0, headerEnd + 4 + length);
        // Logged before answering, so requests that get a 404 or no answer at all are recorded as
        // well. A slot connected directly to the signal runs before the route lookup and can still
        // change the routes.
        m_requests.append(req);
        emit requestReceived(q >= 0 ? req.path.left(q) : req.path);
        answer(socket, req);
        // Must come before buf is used again: if answering closed the connection, the disconnected
        // handler may already have removed the entry that buf refers to.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void LocalHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    const int q = request.path.indexOf('?');
    const QByteArray path = q >= 0 ? request.path.left(q) : request.path;
    Response r;
    auto it = m_routes.constFind(path);
    if (it != m_routes.constEnd()) {
        r = (*it)(request);
    } else {
        r.status = 404;
        r.body = "not found";
    }
    // The socket stays open and silent, so the client has to run into its own timeout.
    if (r.behaviour == Response::NeverAnswer)
        return;

    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n";
    for (const auto &h : r.headers)
        out += h.first + ": " + h.second + "\r\n";
    if (r.behaviour == Response::CloseMidBody) {
        // Promises more than is sent, so the client sees the connection end too early: a 10-byte
        // body announces 21. The added 1 keeps this true for an empty body.
        out += "Content-Length: " + QByteArray::number(r.body.size() * 2 + 1) + "\r\n\r\n" + r.body;
        socket->write(out);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (r.behaviour == Response::OmitLength) {
        // Without a length, the closing of the connection marks the end of the body;
        // disconnectFromHost first lets the written data go out.
        out += "Connection: close\r\n\r\n" + r.body;
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    // The length comes from the body, so routes need not add that header. The connection stays
    // open for further requests.
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body;
    socket->write(out);
}
