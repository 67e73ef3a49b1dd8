// Sample-profile sync and default-profile release download against a local
// server playing the code-hosting service.
#include "profiles/DefaultProfileDownloader.h"
#include "profiles/DownloadManager.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

namespace {

// Ends in a slash because the tests append file names to it. The host setting holds only the
// server's base address, so the code under test has to add this path itself.
const QByteArray kRepo = "/korvel-Ostra/sample-profiles/master/";
const QByteArray kRelease = "/repos/Korvel/WREN_U_Profiles/releases/latest";

// Returns a marker text when the file cannot be opened, which keeps a missing file apart from an
// empty one in a comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, so a test can place a file in a folder that init() has just
// removed. It returns void because QVERIFY leaves the function with a plain return.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A default QSettings finds its store through the application's identity, so this must not run
// before initTestCase() has set it. The key goes into the group that ServiceConfig names.
void setService(const QString &key, const QString &value)
{
    QSettings().setValue(ServiceConfig::group() + "/" + key, value);
}

} // namespace

class ProfileDownloadsTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;
    // Root of the application's local data. It is filled in initTestCase() and not here, since the
    // path depends on the identity set there.
    QString data;

private slots:
    void initTestCase()
    {
        TestEnv::setApplicationIdentity();
        data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }

    void init()
    {
        // Each test gets a new server, so its routes and its list of requests start empty. The
        // requests counted in a test are then its own.
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        // The addresses are written again for each test, because they follow the new server and
        // because unreachableInternet() points the probe elsewhere.
        setService("RawFileHost", server->baseUrl());
        setService("ReleasesApiBase", server->baseUrl() + "/repos/");
        setService("ReachabilityProbe", server->baseUrl() + "/probe");
        // The update check asks this address before it asks for the release, so the probe needs an
        // answer by default.
        server->routeBody("/probe", "<html>hello</html>");
        // Removes the samples, the user's copies and the downloaded defaults, since leftovers
        // would change the copy names and folder listings that the tests expect.
        for (const char *f : {"/ref_profiles", "/user_profiles", "/Wren_U_Profiles"})
            QDir(data + f).removeRecursively();
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    // The samples are fetched by rising number until one fails, and are then copied to the user's
    // folder. The name list is a separate file that only feeds the signal: profile2 is copied
    // without being listed, and profile9 is listed without being fetched.
    void sampleChainCopiesWithFreshNames()
    {
        // The odd element name is deliberate: its Name is expected in the result like the others,
        // while the value of Other is not.
        server->routeBody(kRepo + "profile_name_list.xml",
                          "<?xml version=\"1.0\"?><List><Params Name=\"profile1.xml\"/><XParamsY Name=\"profile3.xml\" "
                          "Other=\"skip\"/><Params Name=\"profile9.xml\"/></List>");
        server->routeBody(kRepo + "profile1.xml", "<p1/>");
        server->routeBody(kRepo + "profile2.xml", "<p2/>");
        server->routeBody(kRepo + "profile3.xml", "<p3/>");
        LocalHttpServer::Response missing;
        missing.status = 404;
        missing.body = "404: Not Found";
        server->route(kRepo + "profile4.xml", missing);

        writeFile(data + "/ref_profiles/stale.xml", "old");
        // Both profile3.xml and its first copy are taken, so the new sample has to become
        // "profile3 (2).xml" and leave the user's two files alone.
        writeFile(data + "/user_profiles/profile3.xml", "mine");
        writeFile(data + "/user_profiles/profile3 (1).xml", "mine too");

        DownloadManager downloads;
        QSignalSpy changed(&downloads, &DownloadManager::profile_list_changed);
        downloads.beginSync();
        downloads.beginSync(); // a second start while the chain runs is ignored
        QTRY_COMPARE(changed.count(), 1);

        // A single request for the list shows that the second beginSync() started nothing.
        QCOMPARE(server->requestsFor(kRepo + "profile_name_list.xml").size(), 1);
        QCOMPARE(server->requestsFor(kRepo + "profile4.xml").size(), 1);
        // The 404 for number 4 ends the series, so number 5 is never asked for.
        QVERIFY(server->requestsFor(kRepo + "profile5.xml").isEmpty());
        // The list keeps a name that was never downloaded, and carries the new copy name.
        QCOMPARE(changed.at(0).at(0).value<QList<QString>>(),
                 QList<QString>({"profile1.xml", "profile3 (2).xml", "profile9.xml"}));
        QCOMPARE(readFile(data + "/user_profiles/profile3 (2).xml"), QByteArray("<p3/>"));
        QCOMPARE(readFile(data + "/user_profiles/profile3.xml"), QByteArray("mine"));
        QCOMPARE(readFile(data + "/user_profiles/profile1.xml"), QByteArray("<p1/>"));
        QCOMPARE(readFile(data + "/user_profiles/profile2.xml"), QByteArray("<p2/>"));
        // The failed request's partial file and the stale sample are gone.
        QVERIFY(!QFile::exists(data + "/ref_profiles/profile4.xml"));
        QVERIFY(!QFile::exists(data + "/ref_profiles/stale.xml"));
        QVERIFY(!downloads.isSyncRunning());

        // A later sync runs again.
        downloads.beginSync();
        // Reaching a second signal shows that the end of the first sync cleared its running state.
        // Otherwise this start would be ignored like the doubled one above.
        QTRY_COMPARE(changed.count(), 2);
    }

    // A server that answers every number: the series still ends, after the
    // most samples a sync takes.
    void sampleSeriesEndsOnAnEndlessServer()
    {
        server->routeBody(kRepo + "profile_name_list.xml", "<List/>");
        // Offers 20 samples more than a sync may take, so the series cannot end through a missing
        // file and has to stop at its own limit.
        for (int k = 1; k <= DownloadManager::kMaxSamples + 20; ++k)
            server->routeBody(kRepo + "profile" + QByteArray::number(k) + ".xml", "<p/>");
        DownloadManager downloads;
        QSignalSpy changed(&downloads, &DownloadManager::profile_list_changed);
        downloads.beginSync();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, TestEnv::kSettleMs);
        QVERIFY(!downloads.isSyncRunning());
        const QByteArray last = kRepo + "profile" + QByteArray::number(DownloadManager::kMaxSamples) + ".xml";
        QCOMPARE(server->requestsFor(last).size(), 1);
        QVERIFY(server->requestsFor(kRepo + "profile" + QByteArray::number(DownloadManager::kMaxSamples + 1) + ".xml")
                    .isEmpty());
        // One more than the samples, because the name list is stored in the same folder.
        QCOMPARE(QDir(data + "/ref_profiles").entryList(QDir::Files).size(), DownloadManager::kMaxSamples + 1);
    }

    // A sample over its bound or cut short ends the series without leaving a
    // partial file in the reference folder.
    void hostileSampleLeavesNoPartialFile_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<int>("size");
        // 600 << 10 is 614400 bytes, sent whole and with a normal status, so only a limit on the
        // size can stop it.
        QTest::newRow("larger than any profile") << int(LocalHttpServer::Response::Normal) << (600 << 10);
        // Here the size is harmless and the connection closes before the body is complete.
        QTest::newRow("cut short") << int(LocalHttpServer::Response::CloseMidBody) << 4096;
    }
    void hostileSampleLeavesNoPartialFile()
    {
        QFETCH(int, behaviour);
        QFETCH(int, size);
        server->routeBody(kRepo + "profile_name_list.xml", "<List><Params Name=\"profile1.xml\"/></List>");
        server->routeBody(kRepo + "profile1.xml", "<p1/>");
        LocalHttpServer::Response r;
        r.body = QByteArray(size, 'x');
        r.behaviour = LocalHttpServer::Response::Behaviour(behaviour);
        server->route(kRepo + "profile2.xml", r);
        DownloadManager downloads;
        QSignalSpy changed(&downloads, &DownloadManager::profile_list_changed);
        downloads.beginSync();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, TestEnv::kSettleMs);
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed. The expected names are in the order in which entryList() sorts them.
        QCOMPARE(QDir(data + "/ref_profiles").entryList(QDir::Files | QDir::Hidden),
                 QStringList({"profile1.xml", "profile_name_list.xml"}));
        QVERIFY(!QFile::exists(data + "/user_profiles/profile2.xml"));
    }

    // The server has neither a list nor a sample. The sync still ends with its signal, carrying an
    // empty list, and leaves no file behind.
    void sampleChainWithoutListYieldsEmptyList()
    {
        DownloadManager downloads;
        QSignalSpy changed(&downloads, &DownloadManager::profile_list_changed);
        downloads.beginSync();
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(changed.at(0).at(0).value<QList<QString>>().isEmpty());
        QVERIFY(QDir(data + "/ref_profiles").entryList(QDir::Files).isEmpty());
    }

    void unwritableReferenceFolderStopsQuietly()
    {
        // A regular file where the folder should be: nothing can be opened below it.
        writeFile(data + "/ref_profiles", "not a folder");
        DownloadManager downloads;
        QSignalSpy changed(&downloads, &DownloadManager::profile_list_changed);
        downloads.beginSync();
        // No signal is expected, so there is none to wait for. Checking the count at once would
        // prove nothing, and the test first lets outstanding replies finish.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&downloads), TestEnv::kSettleMs);
        QCOMPARE(changed.count(), 0);
        QVERIFY(server->requests().isEmpty());
        QVERIFY(!downloads.isSyncRunning());
        // init() clears this path with QDir::removeRecursively, which does not delete a regular
        // file, so the blocker would stay for later tests.
        QFile::remove(data + "/ref_profiles");
    }

    // One release with four kinds of asset: a name that leaves the folder, a server error, a file
    // behind two redirects and a plain file. The first two must not stop the others, and the end
    // is signalled once.
    void releaseAssetsDownloaded()
    {
        QJsonArray assets;
        auto asset = [&](const QString &name, const QString &path) {
            assets.append(QJsonObject{{"name", name}, {"browser_download_url", server->baseUrl() + path}});
        };
        asset("../escape.xml", "/dl/a");
        asset("broken.xml", "/dl/broken");
        asset("camera.png", "/dl/hop1");
        asset("tilt.xml", "/dl/tilt");
        server->routeBody(
            kRelease,
            QJsonDocument(
                QJsonObject{{"tag_name", "v2.1.0"}, {"body", "First line\r\nSecond line"}, {"assets", assets}})
                .toJson(),
            "application/json");
        server->routeBody("/dl/a", "evil");
        LocalHttpServer::Response err;
        err.status = 500;
        err.body = "<html>server error</html>";
        server->route("/dl/broken", err);
        // The first hop gives a path and the second a full address, so both forms of redirect
        // target are followed.
        server->redirect("/dl/hop1", "/dl/hop2");
        server->redirect("/dl/hop2", (server->baseUrl() + "/dl/png").toUtf8());
        server->routeBody("/dl/png", QByteArray("\x89PNG\r\n", 6));
        server->routeBody("/dl/tilt", "<tilt/>");
        // An older copy of the asset that will fail. It must survive, which rules out emptying the
        // file before the download has succeeded.
        writeFile(data + "/Wren_U_Profiles/broken.xml", "good old content");

        DefaultProfileDownloader updater;
        // The spies are connected before the check starts, because it can already emit while the
        // call is running, as unreachableInternet() relies on.
        QSignalSpy checking(&updater, &DefaultProfileDownloader::sig_checking_result);
        QSignalSpy version(&updater, &DefaultProfileDownloader::sig_latest_ver);
        QSignalSpy news(&updater, &DefaultProfileDownloader::sig_what_news);
        QSignalSpy done(&updater, &DefaultProfileDownloader::sig_download_done);
        updater.checkForRemoteUpdate();
        QTRY_COMPARE(done.count(), 1);

        QCOMPARE(checking.at(0).at(0).toBool(), true);
        // The leading "v" is dropped and the rest is split at the dots: "v2.1.0" becomes 2, 1, 0.
        QCOMPARE(version.at(0).at(0).toStringList(), QStringList({"2", "1", "0"}));
        // Each line of the release text ends in a single line feed: "\r\n" becomes "\n", and the
        // last line gets one too.
        QCOMPARE(news.at(0).at(0).toString(), QStringLiteral("First line\nSecond line\n"));
        const auto asked = server->requestsFor(kRelease).value(0);
        QCOMPARE(asked.headers.value("content-type"), QByteArray("application/json"));
        const QString folder = updater.get_image_path();
        QVERIFY(folder.endsWith("/Wren_U_Profiles/"));
        QCOMPARE(readFile(folder + "camera.png"), QByteArray("\x89PNG\r\n", 6));
        QCOMPARE(readFile(folder + "tilt.xml"), QByteArray("<tilt/>"));
        QCOMPARE(readFile(folder + "broken.xml"), QByteArray("good old content"));
        // This path leads to the folder above, where the asset would land if its name were used
        // unchecked.
        QVERIFY(!QFile::exists(folder + "../escape.xml"));
        // Only the XML files are listed, so camera.png is missing although it was stored.
        // broken.xml is there because of its older copy.
        QCOMPARE(updater.get_all_wren_u_profile(), QStringList({"broken.xml", "tilt.xml"}));
    }

    // Assets that must not replace the stored ones: the failure is told, the
    // stored file stays, and a redirect loop ends.
    void hostileAssets_data()
    {
        // setup selects the branch that prepares the server in the test, and reason is a part of
        // the message that the failure signal must carry.
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("redirect to itself") << QByteArray("loop") << "redirected more than 5 times";
        QTest::newRow("redirect to a local file") << QByteArray("file") << "not a web address";
        QTest::newRow("HTTP 500") << QByteArray("500") << "answered HTTP 500";
        QTest::newRow("larger than any asset") << QByteArray("huge") << "at most 32 MiB";
    }
    void hostileAssets()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        const QJsonArray assets{
            QJsonObject{{"name", "tilt.xml"}, {"browser_download_url", server->baseUrl() + "/dl/tilt"}}};
        server->routeBody(kRelease,
                          QJsonDocument(QJsonObject{{"tag_name", "v2.1.0"}, {"body", ""}, {"assets", assets}}).toJson(),
                          "application/json");
        LocalHttpServer::Response r;
        if (setup == "loop") {
            server->redirect("/dl/tilt", "/dl/tilt");
        } else if (setup == "file") {
            // A redirect must not turn a download into reading a file of the local machine, so a
            // target that is no web address is refused.
            server->redirect("/dl/tilt", "file:///etc/passwd");
        } else {
            r.status = setup == "500" ? 500 : 200;
            // 33 << 20 bytes is 33 MiB, one more than the limit named in the expected reason. The
            // status stays 200 here, so the size alone has to cause the failure.
            r.body = setup == "huge" ? QByteArray(33 << 20, 'x') : QByteArray("<html>error</html>");
            server->route("/dl/tilt", r);
        }
        writeFile(data + "/Wren_U_Profiles/tilt.xml", "good old content");
        DefaultProfileDownloader updater;
        QSignalSpy done(&updater, &DefaultProfileDownloader::sig_download_done);
        QSignalSpy failed(&updater, &DefaultProfileDownloader::sig_download_failed);
        updater.checkForRemoteUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, TestEnv::kSettleMs);
        QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
        // Waits for the remaining replies before counting, so that a late success signal or a late
        // write to the folder would still be caught.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&updater), TestEnv::kSettleMs);
        QCOMPARE(done.count(), 0);
        QCOMPARE(readFile(data + "/Wren_U_Profiles/tilt.xml"), QByteArray("good old content"));
        QCOMPARE(QDir(data + "/Wren_U_Profiles").entryList(QDir::Files | QDir::Hidden), QStringList{"tilt.xml"});
        // The first request and five redirects make 6, which is where the loop has to end.
        QVERIFY(server->requestsFor("/dl/tilt").size() <= 6);
    }

    void checkFailures()
    {
        // Release request refused.
        LocalHttpServer::Response err;
        // The probe still answers, so this is a refused release request and not a missing
        // connection: the check reports false and no version.
        err.status = 404;
        server->route(kRelease, err);
        DefaultProfileDownloader updater;
        QSignalSpy checking(&updater, &DefaultProfileDownloader::sig_checking_result);
        QSignalSpy version(&updater, &DefaultProfileDownloader::sig_latest_ver);
        updater.checkForRemoteUpdate();
        QTRY_COMPARE(checking.count(), 1);
        QCOMPARE(checking.at(0).at(0).toBool(), false);

        // Not an object, then an empty object: checked, nothing else.
        for (const QByteArray &body : {QByteArray("[1,2,3]"), QByteArray("{}"), QByteArray("{\"tag_name\": ")}) {
            server->routeBody(kRelease, body, "application/json");
            updater.checkForRemoteUpdate();
            // The count starts at 1 from the refused request and takeLast() brings it back to 1,
            // so each round waits for one new signal.
            QTRY_COMPARE(checking.count(), 2);
            QCOMPARE(checking.takeLast().at(0).toBool(), true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&updater), TestEnv::kSettleMs);
        QCOMPARE(version.count(), 0);
    }

    void unreachableInternet_data()
    {
        QTest::addColumn<bool>("silentServer");
        QTest::newRow("closed port") << false;
        QTest::newRow("probe never answers") << true;
    }
    void unreachableInternet()
    {
        QFETCH(bool, silentServer);
        QTcpServer closed;
        if (silentServer) {
            LocalHttpServer::Response r;
            r.behaviour = LocalHttpServer::Response::NeverAnswer;
            server->route("/probe", r);
        } else {
            // Listening for a moment lets the system choose a free port. Once it is closed again,
            // a connection to that port is refused.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            setService("ReachabilityProbe", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        }
        DefaultProfileDownloader updater;
        // The silent server would otherwise hold the test for as long as the normal timeout lasts.
        updater.setProbeTimeout(500);
        QSignalSpy noInternet(&updater, &DefaultProfileDownloader::sig_no_internet);
        QSignalSpy checking(&updater, &DefaultProfileDownloader::sig_checking_result);
        updater.checkForRemoteUpdate();
        // Compared at once and without waiting, because checkForRemoteUpdate() has to finish the
        // probe and report before it returns.
        QCOMPARE(noInternet.count(), 1);
        QCOMPARE(noInternet.at(0).at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&updater), TestEnv::kSettleMs);
        QCOMPARE(checking.count(), 0);
        // After a failed probe the release address must not be asked at all.
        QVERIFY(server->requestsFor(kRelease).isEmpty());
    }

    void progressNeedsKnownTotal()
    {
        DefaultProfileDownloader updater;
        QSignalSpy progress(&updater, &DefaultProfileDownloader::sig_downloadFileProgressChanged);
        // 50 of 200 gives 25 percent. The calls with a total of -1 and 0 have no share to work
        // out, so they keep the 25 and send no signal, and the count stays at 1.
        updater.slotDownloadProgress(50, 200);
        QCOMPARE(updater.downloadFileProgress(), uint8_t(25));
        updater.slotDownloadProgress(70, -1);
        updater.slotDownloadProgress(70, 0);
        QCOMPARE(updater.downloadFileProgress(), uint8_t(25));
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(0).toInt(), 25);
    }
};

// Unlike the guiless main of the other two tests, QTEST_MAIN creates the full application object
// that fits the Qt modules built in.
QTEST_MAIN(ProfileDownloadsTest)
#include "tst_profiledownloads.moc"
