// Hostile web answers against the one download every web client goes
// through, from a local server: each is refused with a reason, and a
// download to a file leaves the file it would replace, and its folder, as
// they were.
#include "core/BoundedDownload.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

// A test sets up routes on the local server, and run() then fetches one of them through
// BoundedDownload and turns the event loop until the download reports its end. init() gives each
// test row a new server and a folder holding one known file, so any change a download makes to
// that folder can be seen.
class BoundedDownloadTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;
    QNetworkAccessManager nam;
    // Download target, set once in initTestCase(). Its contents are rebuilt by init() for every
    // row.
    QString folder;

    // A file that cannot be opened reads as "<missing>", so a deleted file is told apart from an
    // emptied one.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Starts a download of `path` on the server; returns when it ended.
    bool run(const QByteArray &path, qint64 maxBytes, const QString &saveTo, QString *error, QByteArray *body,
             const std::function<void(BoundedDownload *)> &prepare = {})
    {
        BoundedDownload *d = BoundedDownload::get(&nam, QNetworkRequest(QUrl(server->baseUrl() + path)), maxBytes);
        // Without a file name the answer is kept in memory and read through body().
        if (!saveTo.isEmpty())
            d->saveTo(saveTo);
        // Expected size or checksum is set here, before the event loop runs and the answer can
        // arrive.
        if (prepare)
            prepare(d);
        bool ended = false, ok = false;
        // Connected only after get() has returned, so this relies on finished being emitted later,
        // from the event loop. A signal sent inside get() would be missed and the wait below would
        // time out.
        connect(d, &BoundedDownload::finished, this, [&](bool success) {
            ended = true;
            ok = success;
            *error = d->errorString();
            *body = d->body();
        });
        // A download that never ends also returns false, but leaves the caller's error untouched.
        // Callers that check for an error text therefore still notice it.
        if (!QTest::qWaitFor([&] { return ended; }, TestEnv::kSettleMs))
            return false;
        return ok;
    }

private slots:
    void initTestCase() { folder = TestEnv::tempRoot() + QStringLiteral("/target"); }

    void init()
    {
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        // Leftovers of the previous row would otherwise enter the file lists that the tests
        // compare.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // The file a download would replace. It is closed, and so written out, when init() returns
        // and before the test reads it.
        QFile old(folder + QStringLiteral("/file.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the good old file");
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
        // The stall timeout is static and outlives the download, so the short one of the "silent"
        // row would otherwise apply to the tests after it.
        BoundedDownload::setStallTimeout(BoundedDownload::kDefaultStallMs);
    }

    void hostileAnswers_data()
    {
        // The setup word picks the branch in hostileAnswers(). For the HTTP errors it is also the
        // status code itself.
        QTest::addColumn<QByteArray>("setup"); // which misbehaviour the server shows
        QTest::addColumn<QString>("reason");
        QTest::newRow("HTTP 500 whose page says good") << QByteArray("500") << "answered HTTP 500";
        QTest::newRow("HTTP 404") << QByteArray("404") << "answered HTTP 404";
        QTest::newRow("connection cut mid answer") << QByteArray("cut") << "";
        QTest::newRow("redirect to itself") << QByteArray("loop") << "redirected more than 5 times";
        QTest::newRow("six redirects") << QByteArray("chain6") << "redirected more than 5 times";
        QTest::newRow("redirect to a local file") << QByteArray("file") << "which is not a web address";
        QTest::newRow("redirect to ftp") << QByteArray("ftp") << "which is not a web address";
        // The two oversize rows expect different texts because they meet different checks: an
        // announced length can be refused up front, while without one the bytes have to be counted
        // as they arrive.
        QTest::newRow("announced larger than the bound") << QByteArray("big") << "at most 1 MiB";
        QTest::newRow("larger than the bound, length not given") << QByteArray("bigNoLength") << "larger than 1 MiB";
        QTest::newRow("not the size the release lists") << QByteArray("size") << "instead of the 5";
        QTest::newRow("not the published checksum") << QByteArray("sha") << "does not match its published checksum";
        QTest::newRow("server never answers") << QByteArray("silent") << "";
    }
    void hostileAnswers()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        LocalHttpServer::Response r;
        // Four bytes, which the HTTP error, size and checksum rows send unchanged. The size row
        // fails because it expects 5.
        r.body = "good";
        QByteArray path = "/answer";
        std::function<void(BoundedDownload *)> prepare;
        if (setup == "500" || setup == "404") {
            r.status = setup.toInt();
        } else if (setup == "cut") {
            r.body = QByteArray(4096, 'c');
            r.behaviour = LocalHttpServer::Response::CloseMidBody;
        } else if (setup == "loop") {
            server->redirect("/loop", "/loop");
            path = "/loop";
        } else if (setup == "chain6") {
            // /hop0 leads to /hop1 and so on up to /hop6, which makes six redirects, one more than
            // allowed. /hop6 has no route, as the download should give up before asking for it.
            for (int i = 0; i < 6; ++i)
                server->redirect("/hop" + QByteArray::number(i), "/hop" + QByteArray::number(i + 1));
            path = "/hop0";
        } else if (setup == "file") {
            server->redirect("/away", "file:///etc/passwd");
            path = "/away";
        } else if (setup == "ftp") {
            server->redirect("/away", "ftp://127.0.0.1/file.bin");
            path = "/away";
        } else if (setup == "big") {
            // 3 MiB against the bound of 1 MiB (1 << 20) that is passed to run() below.
            r.body = QByteArray(3 << 20, 'b');
        } else if (setup == "bigNoLength") {
            r.body = QByteArray(3 << 20, 'b');
            r.behaviour = LocalHttpServer::Response::OmitLength;
        } else if (setup == "size") {
            prepare = [](BoundedDownload *d) { d->expectBytes(5); };
        } else if (setup == "sha") {
            // 64 hex digits are the right length for a SHA-256, so the download fails on the
            // comparison and not on the form of the checksum.
            prepare = [](BoundedDownload *d) { d->expectSha256(QString(64, QLatin1Char('a'))); };
        } else if (setup == "silent") {
            // Shortened to half a second so that the download gives up by itself before run()
            // stops waiting.
            BoundedDownload::setStallTimeout(500);
            r.behaviour = LocalHttpServer::Response::NeverAnswer;
        }
        server->route("/answer", r);

        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Each answer is tried twice, first into memory and then over the existing file. The
        // folder must be unchanged after both.
        for (const bool toFile : {false, true}) {
            QString error;
            QByteArray body;
            QVERIFY2(
                !run(path, 1 << 20, toFile ? folder + QStringLiteral("/file.bin") : QString(), &error, &body, prepare),
                "a hostile answer was taken");
            QVERIFY(!error.isEmpty());
            QVERIFY2(error.contains(reason), qPrintable(error));
            // Bytes that arrived before the refusal must not be handed out, as in the cut and
            // oversize rows.
            QVERIFY(body.isEmpty());
            // Nothing replaced, nothing half-written left beside it.
            QCOMPARE(readFile(folder + QStringLiteral("/file.bin")), QByteArray("the good old file"));
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        }
        // One request plus five followed redirects make 6 per download, and the loop above ran two
        // downloads.
        if (setup == "loop")
            QVERIFY(server->requestsFor("/loop").size() <= 2 * 6);
    }

    void goodAnswersArriveWhole_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::newRow("direct") << 0;
        QTest::newRow("through five redirects") << 5;
    }
    // Counterpart to the hostile rows: five redirects are still followed, and correct size and
    // checksum expectations do not get in the way.
    void goodAnswersArriveWhole()
    {
        QFETCH(int, redirects);
        // 300003 bytes, well under the bound. The different ending shows whether the tail arrived.
        const QByteArray payload = QByteArray(300000, 'p') + "end";
        // With five redirects /r0 leads to /r1 and so on, and /r4 leads to /payload.
        for (int i = 0; i < redirects; ++i)
            server->redirect("/r" + QByteArray::number(i),
                             i + 1 == redirects ? QByteArray("/payload") : "/r" + QByteArray::number(i + 1));
        server->routeBody("/payload", payload);
        const QByteArray start = redirects ? QByteArray("/r0") : QByteArray("/payload");
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());
        QString error;
        QByteArray body;
        QVERIFY2(run(start, 1 << 20, QString(), &error, &body), qPrintable(error));
        QCOMPARE(body, payload);
        QVERIFY2(run(start, 1 << 20, folder + QStringLiteral("/file.bin"), &error, &body,
                     [&](BoundedDownload *d) {
                         d->expectBytes(payload.size());
                         // The hash was made in lower case and is passed in upper case, so the
                         // comparison must ignore case.
                         d->expectSha256(sha.toUpper());
                     }),
                 qPrintable(error));
        QCOMPARE(readFile(folder + QStringLiteral("/file.bin")), payload);
        // The new file took the old one's place and no temporary file stayed beside it.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"file.bin"});
    }

    void unwritableTargetFailsBeforeAnythingIsKept()
    {
        server->routeBody("/answer", "data");
        QString error;
        QByteArray body;
        // Neither "missing" nor "sub" exists. The download must fail and not create them, which
        // the last check confirms.
        QVERIFY(!run("/answer", 1024, folder + QStringLiteral("/missing/sub/file.bin"), &error, &body));
        QVERIFY2(error.startsWith(QStringLiteral("cannot write ")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/missing")));
    }

    void onlyWebAddresses()
    {
        QString error;
        bool ended = false;
        // Here the very first address is a local file, whereas the hostile rows reach one through
        // a redirect.
        BoundedDownload *d = BoundedDownload::get(&nam, QNetworkRequest(QUrl::fromLocalFile("/etc/passwd")), 1024);
        connect(d, &BoundedDownload::finished, this, [&](bool ok) {
            // Set before the checks, because a failing QVERIFY leaves only this lambda and the
            // wait below would otherwise run to its limit.
            ended = true;
            QVERIFY(!ok);
            error = d->errorString();
            QVERIFY(d->body().isEmpty());
        });
        QTRY_VERIFY(ended);
        QVERIFY2(error.contains(QStringLiteral("is not a web address")), qPrintable(error));
    }
};

// No window is needed, but the network classes need the application object and event loop that
// this main provides.
QTEST_GUILESS_MAIN(BoundedDownloadTest)
#include "tst_boundeddownload.moc"
