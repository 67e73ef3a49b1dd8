#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on loopback for tests: it answers from a table of
// routes, records every request it receives, and can misbehave on purpose
// (never answer, close half way through a body).
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;                      // path with query, as sent
        QByteArray query;                     // text after '?', empty if none
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        enum Behaviour {
            Normal,
            NeverAnswer,
            CloseMidBody,
            OmitLength
        } behaviour = Normal;
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Any free port unless one is given (for addresses fixed before the server starts).
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const;

    // Exact path match (without the query); the handler wins over a fixed response.
    void route(const QByteArray &path, const Handler &handler);
    void route(const QByteArray &path, const Response &response);
    void routeBody(const QByteArray &path, const QByteArray &body,
                   const QByteArray &contentType = "application/octet-stream");
    // A 302 to another URL (absolute, or a path on this server).
    void redirect(const QByteArray &path, const QByteArray &location, int status = 302);
    void clearRoutes();

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    // Form decoding for application/x-www-form-urlencoded bodies and queries.
    static QList<QPair<QString, QString>> formFields(const QByteArray &encoded);

signals:
    void requestReceived(const QByteArray &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QByteArray, Handler> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<Request> m_requests;
};
