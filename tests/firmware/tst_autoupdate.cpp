// The latest-firmware check against a local server playing the releases API.
#include "firmware/AutoUpdate.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace {

// Gives back a marker text when the file cannot be opened, so a comparison fails with a visible
// value instead of taking an absent file for an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes through a default-constructed QSettings, which finds its store from the application's
// identity, so initTestCase has to set that identity before init calls this.
void setService(const QString &key, const QString &value)
{
    QSettings().setValue(ServiceConfig::group() + "/" + key, value);
}

} // namespace

// The network tests drive AutoUpdate in two stages against the server made in init:
// checkForRemoteUpdate probes "/" and asks for the latest release, then start_download fetches the
// image listed there. Outcomes are read from the signals, and the server's request log shows which
// addresses were asked for.
class AutoUpdateTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;

    // Tag and notes are fixed so that callers vary just the assets. The tag carries a leading
    // letter and the notes a CRLF; checkThenDownloadThroughRedirect depends on both, so change
    // them together with its expectations.
    void serveLatest(const QByteArray &repo, const QJsonArray &assets)
    {
        server->routeBody(
            "/repos/Korvel/" + repo + "/releases/latest",
            QJsonDocument(QJsonObject{{"tag_name", "v7.2.1"}, {"body", "Fixes\r\nFaster"}, {"assets", assets}})
                .toJson(),
            "application/json");
    }

private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void init()
    {
        // A new server starts with an empty request log, which is what makes exact request counts
        // in the tests meaningful. The two settings below hold its address and so have to be
        // written again for it.
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        setService("ReleasesApiBase", server->baseUrl() + "/repos/");
        setService("ReachabilityProbe", server->baseUrl() + "/");
        server->routeBody("/", "<html>up</html>");
    }

    void cleanup()
    {
        // Deleted here although it has a parent: the test object lives through the whole run, so
        // the servers would otherwise pile up, still listening, until the end.
        delete server;
        server = nullptr;
    }

    void repositoryBySystemId_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("repo");
        QTest::newRow("1") << 1 << "Dunlin-Firmware";
        QTest::newRow("3") << 3 << "KorvelPlover-IMUv6.0-Firmware";
        QTest::newRow("18") << 18 << "FulmarV2_Firmware";
        QTest::newRow("22") << 22 << "EgretA_V2";
        QTest::newRow("31") << 31 << "Curlew_V2";
        QTest::newRow("58") << 58 << "WrenU-Firmware";
        // An id without a repository of its own maps to "Unknown"; checkOutcomes relies on this
        // with id 5.
        QTest::newRow("5") << 5 << "Unknown";
        QTest::newRow("0") << 0 << "Unknown";
    }
    void repositoryBySystemId()
    {
        QFETCH(int, id);
        QFETCH(QString, repo);
        QCOMPARE(AutoUpdate::repositoryFor(id), repo);
    }

    void checkThenDownloadThroughRedirect()
    {
        // The signature is listed ahead of the image and its name contains ".hex" too, so picking
        // the first name that merely contains the extension would fetch the wrong asset.
        serveLatest(
            "WrenU-Firmware",
            QJsonArray{QJsonObject{{"name", "notes.txt"}, {"browser_download_url", server->baseUrl() + "/n"}},
                       QJsonObject{{"name", "wren.hex.sig"}, {"browser_download_url", server->baseUrl() + "/s"}},
                       QJsonObject{{"name", "wren.hex"}, {"browser_download_url", server->baseUrl() + "/a"}}});
        // The listed address holds no image itself: the download has to follow the redirect to
        // /storage/a to get the bytes compared below.
        server->redirect("/a", "/storage/a");
        const QByteArray image(300000, 'i');
        server->routeBody("/storage/a", image);

        AutoUpdate update;
        QSignalSpy checking(&update, &AutoUpdate::sig_checking_result);
        QSignalSpy version(&update, &AutoUpdate::sig_latest_ver);
        QSignalSpy news(&update, &AutoUpdate::sig_what_news);
        update.checkForRemoteUpdate(58);
        // Waiting for the notes is enough. The check result and the version are read next without
        // a wait, so both signals must be out by the time the notes arrive.
        QTRY_COMPARE(news.count(), 1);
        QVERIFY(update.internetReachable());
        QCOMPARE(checking.at(0).at(0).toBool(), true);
        // The tag "v7.2.1" comes out split at its dots, without the letter, as a list of texts.
        QCOMPARE(version.at(0).at(0).toStringList(), QStringList({"7", "2", "1"}));
        // CRLF turns into LF and a newline closes the text.
        QCOMPARE(news.at(0).at(0).toString(), QStringLiteral("Fixes\nFaster\n"));
        // value(0) yields a default entry when nothing was asked for, so an absent request shows
        // up as a failed comparison and not as an index out of range.
        QCOMPARE(
            server->requestsFor("/repos/Korvel/WrenU-Firmware/releases/latest").value(0).headers.value("content-type"),
            QByteArray("application/json"));

        QSignalSpy saved(&update, &AutoUpdate::sig_savefile_done);
        QSignalSpy path(&update, &AutoUpdate::sig_firmware_path);
        QSignalSpy progress(&update, &AutoUpdate::sig_downloadFileProgressChanged);
        update.start_download();
        QTRY_COMPARE(path.count(), 1);
        QCOMPARE(saved.count(), 1);
        // The stored name is the asset's name from the release, not the last part of either
        // address.
        QCOMPARE(path.at(0).at(0).toString(), update.downloadFolder() + "wren.hex");
        QCOMPARE(readFile(path.at(0).at(0).toString()), image);
        // A signature beside the image is no image.
        QVERIFY(server->requestsFor("/n").isEmpty());
        QVERIFY(server->requestsFor("/s").isEmpty());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(int(update.downloadFileProgress()), 100);
    }

    void failedDownloadKeepsStoredImage()
    {
        // System id 10, used below, has to resolve to the repository routed here, otherwise the
        // check would ask for an address without a release.
        serveLatest(
            "WrenF-Firmware",
            QJsonArray{QJsonObject{{"name", "f.hex"}, {"browser_download_url", server->baseUrl() + "/gone"}},
                       QJsonObject{{"name", "../../evil.hex"}, {"browser_download_url", server->baseUrl() + "/e"}}});
        // This asset can be fetched, so if it stays unrequested that is due to its name, which
        // climbs out of the folder, and not to a dead address.
        server->routeBody("/e", "evil");
        AutoUpdate update;
        // The folder need not exist before a first download, and opening the file for writing
        // would not create it.
        QDir().mkpath(update.downloadFolder());
        QFile old(update.downloadFolder() + "f.hex");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(":good\n");
        old.close();
        QSignalSpy news(&update, &AutoUpdate::sig_what_news);
        update.checkForRemoteUpdate(10);
        QTRY_COMPARE(news.count(), 1);
        QSignalSpy saved(&update, &AutoUpdate::sig_savefile_done);
        QSignalSpy failed(&update, &AutoUpdate::sig_download_failed);
        update.start_download();
        QTRY_COMPARE(server->requestsFor("/gone").size(), 1);
        // The screen hears that the download ended without an image.
        QTRY_COMPARE(failed.count(), 1);
        // Waits until no reply is pending before checking what must not have happened; a late
        // reply could otherwise still store a file or emit a signal after the checks passed.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&update), TestEnv::kSettleMs);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(readFile(update.downloadFolder() + "f.hex"), QByteArray(":good\n"));
        QVERIFY(server->requestsFor("/e").isEmpty());
    }

    // Answers that must never become the stored firmware: each is refused
    // with its reason, and the image stored before stays as it was.
    void hostileDownloads_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("redirect to a local system file") << QByteArray("file") << "not a web address";
        QTest::newRow("redirect to itself") << QByteArray("loop") << "redirected more than 5 times";
        QTest::newRow("HTTP 500") << QByteArray("500") << "answered HTTP 500";
        QTest::newRow("connection cut") << QByteArray("cut") << "";
        QTest::newRow("larger than any image") << QByteArray("huge") << "at most 16 MiB";
        QTest::newRow("not the size the release lists") << QByteArray("size") << "instead of the 300000";
    }
    void hostileDownloads()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        // The listed size matches the default body of 300000 bytes, so a setup spoils one property
        // of the answer and leaves the rest valid. The reason checked at the end then belongs to
        // that property.
        serveLatest("WrenF-Firmware",
                    QJsonArray{QJsonObject{
                        {"name", "f.hex"}, {"size", 300000}, {"browser_download_url", server->baseUrl() + "/a"}}});
        LocalHttpServer::Response r;
        r.body = QByteArray(300000, 'i');
        if (setup == "file")
            server->redirect("/a", "file:///etc/passwd");
        else if (setup == "loop")
            server->redirect("/a", "/a");
        else if (setup == "500")
            r.status = 500;
        else if (setup == "cut")
            r.behaviour = LocalHttpServer::Response::CloseMidBody;
        else if (setup == "huge")
            r.body = QByteArray(17 << 20, 'i');
        else if (setup == "size")
            r.body.chop(1);
        // The two redirect setups have already given /a its answer, so the plain response must not
        // be routed there as well.
        if (setup != "file" && setup != "loop")
            server->route("/a", r);

        AutoUpdate update;
        QDir().mkpath(update.downloadFolder());
        QFile old(update.downloadFolder() + "f.hex");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(":good\n");
        old.close();
        // Taken after the old image is written, hidden files included, so that a partial or
        // temporary file left by the refused download shows up as a difference.
        const QStringList before = QDir(update.downloadFolder()).entryList(QDir::Files | QDir::Hidden);
        QSignalSpy news(&update, &AutoUpdate::sig_what_news);
        update.checkForRemoteUpdate(10);
        QTRY_COMPARE(news.count(), 1);
        QSignalSpy saved(&update, &AutoUpdate::sig_savefile_done);
        QSignalSpy path(&update, &AutoUpdate::sig_firmware_path);
        QSignalSpy failed(&update, &AutoUpdate::sig_download_failed);
        update.start_download();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, TestEnv::kSettleMs);
        QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&update), TestEnv::kSettleMs);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(path.count(), 0);
        QCOMPARE(readFile(update.downloadFolder() + "f.hex"), QByteArray(":good\n"));
        QCOMPARE(QDir(update.downloadFolder()).entryList(QDir::Files | QDir::Hidden), before);
        // One request plus the five redirects allowed make six at most; the redirect to itself is
        // the setup that can reach this bound.
        QVERIFY(server->requestsFor("/a").size() <= 6);
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        // Only the HTTP error makes the check report failure. The other bodies arrive with status
        // 200 and count as a completed check, even though no version can be read from them.
        QTest::newRow("error") << 500 << QByteArray("oops") << false;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << true;
        QTest::newRow("array") << 200 << QByteArray("[1]") << true;
        QTest::newRow("truncated") << 200 << QByteArray("{\"tag_name\":\"v1") << true;
    }
    void checkOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        server->route("/repos/Korvel/Unknown/releases/latest", r);
        AutoUpdate update;
        QSignalSpy checking(&update, &AutoUpdate::sig_checking_result);
        QSignalSpy version(&update, &AutoUpdate::sig_latest_ver);
        update.checkForRemoteUpdate(5);
        QTRY_COMPARE(checking.count(), 1);
        QCOMPARE(checking.at(0).at(0).toBool(), result);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&update), TestEnv::kSettleMs);
        QCOMPARE(version.count(), 0);
        // Nothing to download, and the screen is told so at once.
        QSignalSpy failed(&update, &AutoUpdate::sig_download_failed);
        update.start_download();
        // Compared without waiting, so the failure has to be emitted inside start_download itself
        // and not from a later event.
        QCOMPARE(failed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&update), TestEnv::kSettleMs);
        // The two requests are the probe and the release query; a third would mean that a download
        // was attempted.
        QCOMPARE(server->requests().size(), 2);
    }

    void wrongTypesAreHarmless()
    {
        // The tag is a number, the notes are an array and the assets are an object where a list
        // belongs. The notes signal must still come, and the asset's .hex name must not lead to a
        // download.
        server->routeBody("/repos/Korvel/WrenF-Firmware/releases/latest",
                          "{\"tag_name\": 12, \"body\": [1], \"assets\": {\"name\": \"x.hex\"}}");
        AutoUpdate update;
        QSignalSpy version(&update, &AutoUpdate::sig_latest_ver);
        QSignalSpy news(&update, &AutoUpdate::sig_what_news);
        update.checkForRemoteUpdate(10);
        QTRY_COMPARE(news.count(), 1);
        // With no usable text, just the closing newline is left.
        QCOMPARE(news.at(0).at(0).toString(), QStringLiteral("\n"));
        update.start_download();
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&update), TestEnv::kSettleMs);
        QCOMPARE(server->requests().size(), 2);
    }

    void unreachableProbe()
    {
        LocalHttpServer::Response silent;
        silent.behaviour = LocalHttpServer::Response::NeverAnswer;
        server->route("/", silent);
        AutoUpdate update;
        // Shortens the wait for the silent probe to 300 ms, as the call below lasts until the
        // probe gives up.
        update.setProbeTimeout(300);
        QSignalSpy noInternet(&update, &AutoUpdate::sig_no_internet);
        update.checkForRemoteUpdate(58);
        // Checked right after the call with no event loop in between: checkForRemoteUpdate does
        // not return before the probe has been decided.
        QCOMPARE(noInternet.count(), 1);
        QCOMPARE(noInternet.at(0).at(0).toBool(), false);
        QVERIFY(!update.internetReachable());
        // Just the probe went out; an unreachable network ends the check before the release is
        // asked for.
        QCOMPARE(server->requests().size(), 1);
    }

    void progressNeedsKnownTotal()
    {
        AutoUpdate update;
        QSignalSpy progress(&update, &AutoUpdate::sig_downloadFileProgressChanged);
        // A total of 0 would divide by zero, and Qt passes -1 when the length is unknown. Neither
        // gives a percentage, so nothing is emitted; 3 of 4 bytes below gives 75.
        update.slotDownloadProgress(1, 0);
        update.slotDownloadProgress(1, -1);
        QCOMPARE(progress.count(), 0);
        update.slotDownloadProgress(3, 4);
        QCOMPARE(progress.at(0).at(0).toInt(), 75);
    }
};

QTEST_MAIN(AutoUpdateTest)
#include "tst_autoupdate.moc"
