// The test HTTP server answers real QNetworkAccessManager requests: routes,
// redirects, form bodies, and a reply cut short.
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtTest>

// Each test starts a server of its own, registers routes, sends requests through a fresh access
// manager and judges the reply or the requests the server recorded. Both tests wait through fetch,
// which turns a pending reply into its body and, on request, its error code. Routes are registered
// before the request that needs them goes out.
class LocalHttpServerTest : public QObject
{
    Q_OBJECT

    QByteArray fetch(QNetworkAccessManager &nam, QNetworkReply *reply, QNetworkReply::NetworkError *error = nullptr)
    {
        Q_UNUSED(nam);
        // The wait has to run the event loop, because the reply advances through events in this
        // thread. A timeout only warns, and the code goes on with whatever has arrived by then.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, TestEnv::kSettleMs))
            qWarning("no reply within %d ms", TestEnv::kSettleMs);
        if (error)
            *error = reply->error();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

private slots:
    void routesRedirectsAndForms()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.routeBody("/file.txt", "hello");
        server.redirect("/old", "/file.txt");
        QNetworkAccessManager nam;

        QNetworkRequest get(QUrl(server.baseUrl() + "/old"));
        // Lets the manager follow the redirect from /old by itself, so the body compared is that
        // of /file.txt.
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QCOMPARE(fetch(nam, nam.get(get)), QByteArray("hello"));
        QCOMPARE(server.requestsFor("/old").size(), 1);
        QVERIFY(!server.requestsFor("/file.txt").isEmpty());

        QNetworkReply::NetworkError err;
        fetch(nam, nam.get(QNetworkRequest(QUrl(server.baseUrl() + "/missing"))), &err);
        QCOMPARE(err, QNetworkReply::ContentNotFoundError);

        QNetworkRequest post(QUrl(server.baseUrl() + "/form"));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        fetch(nam, nam.post(post, QByteArray("email=a%2Bb%40c.d&x=1+2")));
        const auto fields = LocalHttpServer::formFields(server.requestsFor("/form").value(0).body);
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).second, QStringLiteral("a+b@c.d"));
        QCOMPARE(fields.at(1).second, QStringLiteral("1 2"));
    }

    void cutShortReplyIsAnError()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        LocalHttpServer::Response r;
        r.body = "partial";
        r.behaviour = LocalHttpServer::Response::CloseMidBody;
        server.route("/cut", r);
        QNetworkAccessManager nam;
        QNetworkReply::NetworkError err = QNetworkReply::NoError;
        fetch(nam, nam.get(QNetworkRequest(QUrl(server.baseUrl() + "/cut"))), &err);
        QVERIFY(err != QNetworkReply::NoError);
    }
};

QTEST_MAIN(LocalHttpServerTest)
#include "tst_localhttpserver.moc"
