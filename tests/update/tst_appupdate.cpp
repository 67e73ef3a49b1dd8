// The application self-update against a local server serving the appcast and
// the installer; opening files goes to a recording URL handler, never to the desktop.
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"
#include "update/AppUpdateController.h"
#include "update/UpdaterKit.h"
#include "update/appUpdate.h"

#include <QTcpServer>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

// Stands in for the desktop as a URL handler. QDesktopServices calls the slot by its name, which
// is why a QObject with moc data is needed here rather than a plain function.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Appends in call order, so a test can check both how many addresses were opened and which
    // came first.
    void open(const QUrl &url) { opened.append(url); }
};

class AppUpdateTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;
    // Lives as long as the test object because the handlers set in initTestCase keep pointing at
    // it. Its list is emptied before each test instead.
    UrlRecorder recorder;
    // Counts upwards over the whole run and is never reset, so an address built from it cannot
    // repeat in a later test or data row.
    int serial = 0;

    // Every test gets its own appcast address: the kit keeps values per address.
    QByteArray useAppcast(const QJsonObject &updates)
    {
        // The increment comes first, so the first call serves ".../updates1.json" and the second
        // ".../updates2.json".
        const QByteArray path = "/Korvel/OstraDesktop/master/definitions/updates" + QByteArray::number(++serial)
            + ".json";
        server->routeBody(path, QJsonDocument(QJsonObject{{"updates", updates}}).toJson(), "application/json");
        // The setting has to be in place before a check starts, so tests call this helper before
        // they construct appUpdate. The returned path lets them look up the requests made for it.
        QSettings().setValue(ServiceConfig::group() + "/AppcastUrl", server->baseUrl() + path);
        return path;
    }

    // Builds one platform entry of the appcast. The checksum key is left out entirely when sha is
    // empty, which is how tests describe a release that has none.
    static QJsonObject platform(const QString &version, const QString &url, const QByteArray &sha = QByteArray())
    {
        QJsonObject o{{"latest-version", version},
                      {"download-url", url},
                      {"changelog", "Better tilt"},
                      {"open-url", "http://example.invalid/release"}};
        if (!sha.isEmpty())
            o.insert("sha256", QString::fromLatin1(sha));
        return o;
    }

private slots:
    void initTestCase()
    {
        // A default-constructed QSettings takes its location from the application's identity, so
        // this must run before any test writes the appcast address.
        TestEnv::setApplicationIdentity();
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        // No valid release uses smb. It is registered so that opening such an address by mistake
        // would land in the recorder, where releasePageMustBeAWebPage can notice it.
        QDesktopServices::setUrlHandler("smb", &recorder, "open");
    }

    void init()
    {
        // A new server per test starts with no routes and an empty request log, so the request
        // counts in the tests cover that test alone.
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        recorder.opened.clear();
        // Stored names depend on what is already in the folder: a leftover OstraSetup.deb would
        // turn the next download into "OstraSetup (1).deb" and break the exact paths expected
        // below.
        QDir(QDir::homePath() + "/Downloads").removeRecursively();
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The rows sit on both sides of each unit change. 1048576 is 1024 * 1024, the first value
        // shown in MB.
        QTest::newRow("1 MB") << qint64(1048576) << "1 MB";
        // One byte less is 1023.999 KB, and the expected "1023 KB" shows that the figure is cut
        // off, not rounded up to 1024.
        QTest::newRow("1023 KB") << qint64(1048575) << "1023 KB";
        QTest::newRow("1023 bytes") << qint64(1023) << "1023 bytes";
        QTest::newRow("1 KB") << qint64(1024) << "1 KB";
    }
    void texts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(appUpdate::sizeText(bytes), text);
    }

    void remainingTime_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("text");
        const qint64 MB = 1048576;
        QTest::newRow("2 of 10 MB after 4 s") << 2 * MB << 10 * MB << qint64(4) << "Time remaining: 20 seconds ";
        QTest::newRow("one second") << 10 * MB << 10 * MB << qint64(1) << "Time remaining: 1 second";
        // 1000 bytes in one second is a rate of 1000 per second. 300000 / 1000 gives 300 seconds,
        // which is written as 5 minutes.
        QTest::newRow("minutes") << qint64(1000) << qint64(300000) << qint64(1) << "Time remaining: 5 minutes";
        // 61000 / 1000 is 61 seconds. The odd second is dropped, and the singular "minute" is
        // expected.
        QTest::newRow("one minute") << qint64(1000) << qint64(61000) << qint64(1) << "Time remaining: 1 minute";
        // 36000000 / 1000 is 36000 seconds, and 36000 / 3600 gives the 10 hours.
        QTest::newRow("hours") << qint64(1000) << qint64(36000000) << qint64(1) << "Time remaining: about 10 hours";
        // With no time elapsed there is no rate to divide by, so the text has to be empty.
        QTest::newRow("nothing elapsed") << MB << 10 * MB << qint64(0) << "";
        // 3 bytes in 5 seconds is 0 in whole bytes per second. Dividing the total by that rate
        // must be avoided, and again the text is empty.
        QTest::newRow("zero rate") << qint64(3) << 10 * MB << qint64(5) << "";
    }
    void remainingTime()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(qint64, elapsed);
        QFETCH(QString, text);
        QCOMPARE(appUpdate::remainingTimeText(received, total, elapsed), text);
    }

    // Follows a found update through two stages: the check, which announces itself by signals, and
    // checkVersion, which hands out the details on request.
    void newerReleaseIsReported()
    {
        const QByteArray path = useAppcast(QJsonObject{{"windows", platform("9.9", "http://x/win.exe")},
                                                       {"linux", platform("1.4.9.7", "http://x/lin.deb")}});
        appUpdate app;
        // A spy records only what is emitted after it is created, so all four must exist before
        // the check starts.
        QSignalSpy latest(&app, &appUpdate::app_is_the_latest);
        QSignalSpy show(&app, &appUpdate::showNormal);
        QSignalSpy title(&app, &appUpdate::app_title_label);
        QSignalSpy isNew(&app, &appUpdate::app_inforNew);
        app.autoCheckForUpdates();
        QTRY_COMPARE(show.count(), 1);
        // This signal arrives with its text even though a newer release was found. A listener
        // therefore cannot take it alone as proof that there is nothing to install; the title and
        // the isNew flag tell the cases apart.
        QCOMPARE(latest.at(0).at(0).toString(), QStringLiteral("This is the latest version"));
        QCOMPARE(title.last().at(0).toString(), QStringLiteral("New Version Available!"));
        QCOMPARE(isNew.last().at(0).toBool(), true);

        QSignalSpy version(&app, &appUpdate::app_inforVersion);
        QSignalSpy changelog(&app, &appUpdate::app_inforChangelog);
        // The values are read straight after the call with no event loop in between, so
        // checkVersion has to emit its signals before it returns.
        app.checkVersion();
        QCOMPARE(version.at(0).at(0).toString(), QStringLiteral("1.4.9.6"));
        QCOMPARE(version.at(0).at(1).toString(), QStringLiteral("1.4.9.7")); // the linux entry, not windows
        QCOMPARE(changelog.at(0).at(0).toString(), QStringLiteral("Better tilt"));

        // Once an update is known, later checks reuse it without asking again.
        app.checkForUpdates(true);
        // Waits for the replies of both the window object and the shared kit. Counting requests
        // earlier could miss a second one still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&app) && TestEnv::repliesSettled(UpdaterKit::getInstance()),
                                 TestEnv::kSettleMs);
        QCOMPARE(server->requestsFor(path).size(), 1);
        QCOMPARE(title.last().at(0).toString(), QStringLiteral("New Version Available!"));
    }

    void windowsEntryIsTheFallback()
    {
        useAppcast(QJsonObject{{"windows", platform("1.5", "http://x/win.exe")}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        // The kit is one shared instance that looks values up by appcast address, so the address
        // of this very object has to be passed in.
        QCOMPARE(UpdaterKit::getInstance()->getLatestVersion(app.appcastUrl()), QStringLiteral("1.5"));
    }

    // The application is 1.4.9.6: the same version, however written, is no update.
    void upToDate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("same text") << "1.4.9.6";
        QTest::newRow("a trailing zero") << "1.4.9.6.0";
        // Numbers are compared from left to right: 8 is below 9 in the third place, so the 12 that
        // follows no longer matters.
        QTest::newRow("older") << "1.4.8.12";
    }
    void upToDate()
    {
        QFETCH(QString, version);
        useAppcast(QJsonObject{{"linux", platform(version, "http://x/a")}});
        appUpdate app;
        QSignalSpy latest(&app, &appUpdate::app_is_the_latest);
        QSignalSpy show(&app, &appUpdate::showNormal);
        QSignalSpy title(&app, &appUpdate::app_title_label);
        app.checkForUpdates(false);
        QTRY_COMPARE(latest.count(), 1);
        // That a signal did not come can only be checked once nothing is pending. Without this
        // wait the zero count below could pass simply by being too early.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&app) && TestEnv::repliesSettled(UpdaterKit::getInstance()),
                                 TestEnv::kSettleMs);
        QCOMPARE(show.count(), 0);

        app.checkForUpdates(true); // forced: reported even without an update
        QTRY_COMPARE(show.count(), 1);
        QCOMPARE(title.last().at(0).toString(), QStringLiteral("You're up-to-date!"));
    }

    void appcastRedirectIsFollowed()
    {
        const QByteArray real = useAppcast(QJsonObject{{"linux", platform("2.0", "http://x/a")}});
        server->redirect("/moved.json", real);
        // Replaces the address useAppcast has just stored. The real appcast stays routed and can
        // now be reached only through the redirect.
        QSettings().setValue(ServiceConfig::group() + "/AppcastUrl", server->baseUrl() + "/moved.json");
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
    }

    void badAppcastsSayNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
        // The text breaks off inside the version string, after a 9 that would count as newer.
        // Nothing may be taken from such a partial document.
        QTest::newRow("truncated") << 200 << QByteArray("{\"updates\": {\"linux\": {\"latest-version\": \"9");
        // The body is valid JSON, so this row also covers an answer whose fault shows in its
        // status.
        QTest::newRow("http error") << 404 << QByteArray("{}");
    }
    void badAppcastsSayNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        server->route("/bad.json", r);
        // The rows share one route, and the serial number in the query gives each its own address.
        // Otherwise values the kit holds for one row could show up in the next.
        QSettings().setValue(ServiceConfig::group() + "/AppcastUrl",
                             server->baseUrl() + "/bad.json?" + QByteArray::number(++serial));
        appUpdate app;
        QSignalSpy latest(&app, &appUpdate::app_is_the_latest);
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        // First make sure the request has reached the server, then wait for the replies to finish.
        // Settling alone could hold before the check had asked at all.
        QTRY_COMPARE(server->requests().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&app) && TestEnv::repliesSettled(UpdaterKit::getInstance()),
                                 TestEnv::kSettleMs);
        QCOMPARE(latest.count(), 0);
        QCOMPARE(show.count(), 0);
        QSignalSpy version(&app, &appUpdate::app_inforVersion);
        app.checkVersion();
        // checkVersion still emits its signal when nothing usable was read, but both fields are
        // empty, the installed version included.
        QCOMPARE(version.at(0).at(0).toString(), QString());
        QCOMPARE(version.at(0).at(1).toString(), QString());
    }

    void verifiedInstallerIsOpened()
    {
        // The 17 extra bytes keep the size from being an even 2 MB, yet the final text must still
        // read "2 MB of 2 MB".
        const QByteArray installer(2 * 1048576 + 17, 'I');
        // toHex gives lower case. Turning it to upper case here means the test passes only if
        // checksums are compared without regard to case.
        const QByteArray sha = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toUpper();
        server->redirect("/get/OstraSetup.deb", "/cdn/OstraSetup.deb");
        server->routeBody("/cdn/OstraSetup.deb", installer);
        useAppcast(QJsonObject{{"linux", platform("1.5", server->baseUrl() + "/get/OstraSetup.deb", sha)}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);

        // These spies are created after the check, so they hold signals from the download only.
        QSignalSpy percent(&app, &appUpdate::app_inforUpdatePercent);
        QSignalSpy sizes(&app, &appUpdate::app_inforCalculateSize);
        QSignalSpy failed(&app, &appUpdate::app_inforVerifyFailed);
        app.onDownloadButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.opened.size(), 1, 10000);
        const QString file = QDir::homePath() + "/Downloads/OstraSetup.deb";
        QCOMPARE(recorder.opened.at(0), QUrl::fromLocalFile(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), installer);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(percent.last().at(0).toInt(), 100);
        QCOMPARE(sizes.last().at(0).toString(), QStringLiteral("Downloading updates (2 MB of 2 MB)"));
    }

    void unverifiedInstallerStaysClosed_data()
    {
        QTest::addColumn<QByteArray>("sha");
        // Has the 64 characters of a SHA-256 in hex, but is not the digest of "payload". The check
        // therefore fails on its value and not on its form.
        QTest::newRow("mismatch") << QByteArray(64, 'a');
        QTest::newRow("no checksum") << QByteArray();
    }
    // Without a matching checksum the file is kept on disk but not opened. The user gets the
    // Downloads folder instead, and a message that names the file.
    void unverifiedInstallerStaysClosed()
    {
        QFETCH(QByteArray, sha);
        server->routeBody("/get/", "payload");
        useAppcast(QJsonObject{{"linux", platform("1.5", server->baseUrl() + "/get/", sha)}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        QSignalSpy failed(&app, &appUpdate::app_inforVerifyFailed);
        app.onDownloadButtonClicked();
        QTRY_COMPARE(failed.count(), 1);
        // The address ends in "/": the file gets the fallback name.
        const QString file = QDir::homePath() + "/Downloads/Ostra-Desktop_Update_1.5.bin";
        QVERIFY(QFile::exists(file));
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.at(0), QUrl::fromLocalFile(QDir::homePath() + "/Downloads"));
        QVERIFY(failed.at(0).at(0).toString().contains(file));
    }

    // Installer downloads that go wrong: the dialog is told why, nothing is
    // opened, and the user's file of the same name in Downloads is untouched.
    void failedDownloadsAreReported_data()
    {
        // "setup" picks how the server misbehaves, and "reason" is a piece of the message the user
        // must be shown for it.
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("HTTP 500") << QByteArray("500") << "answered HTTP 500";
        QTest::newRow("connection cut") << QByteArray("cut") << "could not be downloaded";
        QTest::newRow("redirect loop") << QByteArray("loop") << "redirected more than 5 times";
        QTest::newRow("redirect to a local file") << QByteArray("file") << "not a web address";
    }
    void failedDownloadsAreReported()
    {
        QFETCH(QByteArray, setup);
        QFETCH(QString, reason);
        LocalHttpServer::Response r;
        // The HTTP 500 answer carries this body as well, so the test would notice if an error page
        // were stored as an installer.
        r.body = QByteArray(8192, 'I');
        if (setup == "500")
            r.status = 500;
        else if (setup == "cut")
            r.behaviour = LocalHttpServer::Response::CloseMidBody;
        // The two redirect cases do not use the prepared response; they route the same address to
        // itself or to a file: address.
        if (setup == "loop")
            server->redirect("/get/important.pdf", "/get/important.pdf");
        else if (setup == "file")
            server->redirect("/get/important.pdf", "file:///etc/passwd");
        else
            server->route("/get/important.pdf", r);
        // init removed the folder, so it is created again to hold a file with exactly the name the
        // download would take.
        QDir().mkpath(QDir::homePath() + "/Downloads");
        const QString mine = QDir::homePath() + "/Downloads/important.pdf";
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own document");
        f.close();
        useAppcast(
            QJsonObject{{"linux", platform("1.9", server->baseUrl() + "/get/important.pdf", QByteArray(64, 'a'))}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        QSignalSpy failed(&app, &appUpdate::app_inforFailed);
        QSignalSpy verify(&app, &appUpdate::app_inforVerifyFailed);
        app.onDownloadButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, TestEnv::kSettleMs);
        QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&app), TestEnv::kSettleMs);
        // The transfer itself failed, so the reason has to come through app_inforFailed and the
        // checksum stage must not report anything.
        QCOMPARE(verify.count(), 0);
        QVERIFY(recorder.opened.isEmpty());
        // Hidden files are listed too, so a partial download left behind under a dot name would
        // also fail this comparison.
        QCOMPARE(QDir(QDir::homePath() + "/Downloads").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"important.pdf"});
        QFile again(mine);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("the user's own document"));
    }

    void installerNeverReplacesTheUsersFile()
    {
        const QByteArray installer(5000, 'I');
        const QByteArray sha = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
        server->routeBody("/get/OstraSetup.deb", installer);
        QDir().mkpath(QDir::homePath() + "/Downloads");
        QFile f(QDir::homePath() + "/Downloads/OstraSetup.deb");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older one the user keeps");
        f.close();
        useAppcast(QJsonObject{{"linux", platform("2.1", server->baseUrl() + "/get/OstraSetup.deb", sha)}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        app.onDownloadButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.opened.size(), 1, TestEnv::kSettleMs);
        // The number goes before the extension, so the stored file keeps its .deb ending and can
        // still be opened as a package.
        const QString stored = QDir::homePath() + "/Downloads/OstraSetup (1).deb";
        QCOMPARE(recorder.opened.at(0), QUrl::fromLocalFile(stored));
        QFile got(stored);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), installer);
        QFile kept(QDir::homePath() + "/Downloads/OstraSetup.deb");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an older one the user keeps"));
    }

    void releasePageMustBeAWebPage_data()
    {
        QTest::addColumn<QString>("openUrl");
        QTest::newRow("local file") << "file:///usr/bin/xterm";
        QTest::newRow("no scheme") << "/usr/bin/xterm";
        QTest::newRow("other scheme") << "smb://host/share/setup.exe";
    }
    void releasePageMustBeAWebPage()
    {
        QFETCH(QString, openUrl);
        QJsonObject p = platform("1.7", "");
        // insert replaces the value platform() has already set for this key. Together with the
        // empty download address this leaves the release page as the one thing to open.
        p.insert("open-url", openUrl);
        useAppcast(QJsonObject{{"linux", p}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        QSignalSpy failed(&app, &appUpdate::app_inforFailed);
        app.onDownloadButtonClicked();
        // Compared without waiting: the address is refused inside the click handler, before any
        // request.
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains("not a web address"));
        QVERIFY(recorder.opened.isEmpty());
    }

    void failedCheckIsReported()
    {
        LocalHttpServer::Response r;
        r.status = 500;
        // A well-formed body, so the failure must come from the status 500 and the message must
        // say so.
        r.body = "{\"updates\": {}}";
        server->route("/broken.json", r);
        QSettings().setValue(ServiceConfig::group() + "/AppcastUrl",
                             server->baseUrl() + "/broken.json?" + QByteArray::number(++serial));
        appUpdate app;
        QSignalSpy failed(&app, &appUpdate::app_inforFailed);
        app.checkForUpdates(true);
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).toString().startsWith("The update check failed: "));
        QVERIFY(failed.at(0).at(0).toString().contains("answered HTTP 500"));
    }

    // The last part of the address is "..", which as a file name would mean the parent folder. The
    // name is then built from the version, here 1.6.
    void hostileFileNameGetsFallback()
    {
        server->routeBody("/get/..", "payload");
        useAppcast(QJsonObject{{"linux", platform("1.6", server->baseUrl() + "/get/..")}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        app.onDownloadButtonClicked();
        // The name is already fixed when the click handler returns, so there is no need to wait
        // for the download.
        QCOMPARE(app.fileName(), QStringLiteral("Ostra-Desktop_Update_1.6.bin"));
    }

    void missingDownloadAddressOpensReleasePage()
    {
        useAppcast(QJsonObject{{"linux", platform("1.7", "")}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        app.onDownloadButtonClicked();
        // value(0) gives an empty QUrl when nothing was opened, so a miss shows up as a failed
        // comparison instead of an out-of-range access.
        QCOMPARE(recorder.opened.value(0), QUrl("http://example.invalid/release"));
    }

    void cancelDiscardsTheDownload()
    {
        LocalHttpServer::Response slow;
        slow.body = QByteArray(4096, 'x');
        slow.behaviour = LocalHttpServer::Response::CloseMidBody; // announces more than it sends, then hangs up
        server->route("/get/big.deb", slow);
        useAppcast(QJsonObject{{"linux", platform("1.8", server->baseUrl() + "/get/big.deb")}});
        appUpdate app;
        QSignalSpy show(&app, &appUpdate::showNormal);
        app.checkForUpdates(false);
        QTRY_COMPARE(show.count(), 1);
        QSignalSpy percent(&app, &appUpdate::app_inforUpdatePercent);
        // Cancels from inside the first progress signal, while the download code is still emitting
        // it. The spy above was connected earlier and so has already counted that signal.
        connect(&app, &appUpdate::app_inforUpdatePercent, &app, &appUpdate::closeDownload);
        app.onDownloadButtonClicked();
        QTRY_VERIFY(percent.count() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&app) && TestEnv::repliesSettled(UpdaterKit::getInstance()),
                                 TestEnv::kSettleMs);
        QVERIFY(!QFile::exists(QDir::homePath() + "/Downloads/big.deb"));
        QVERIFY(recorder.opened.isEmpty());
    }

    // The update flow as the dialog drives it: it can run again in the same
    // run, and every failure ends at once, with its reason, ready to retry.
    void flowRunsAgainInOneRun()
    {
        const QByteArray path = useAppcast(QJsonObject{{"linux", platform("99.0", "http://x/a.deb")}});
        appUpdate app;
        AppUpdateController flow(&app);
        for (int opening = 1; opening <= 2; ++opening) {
            flow.check();
            // The first check has to ask the server and starts in Checking. In the second round
            // the release is already known, so the state is Available as soon as check() returns.
            QCOMPARE(flow.state(), opening == 1 ? AppUpdateController::Checking : AppUpdateController::Available);
            QCOMPARE(flow.installedVersion(), QCoreApplication::applicationVersion());
            QTRY_COMPARE_WITH_TIMEOUT(flow.state(), AppUpdateController::Available, TestEnv::kSettleMs);
            QCOMPARE(flow.message(), QStringLiteral("New Version Available!"));
            QCOMPARE(flow.latestVersion(), QStringLiteral("99.0"));
            QCOMPARE(flow.changelog(), QStringLiteral("Better tilt"));
            QVERIFY(flow.canDownload());
            flow.cancel();
        }
        // Two rounds, one request: the second round was answered from what the first had learned.
        QCOMPARE(server->requestsFor(path).size(), 1);
    }

    void flowFailuresEndWithAReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("failedState"); // in the check (0) or the download (1)
        QTest::newRow("feed refuses the connection") << "refused"
                                                     << "refused" << 0;
        QTest::newRow("feed answers 404") << "feed404"
                                          << "404" << 0;
        QTest::newRow("feed never answers") << "silent"
                                            << "did not answer" << 0;
        QTest::newRow("installer answers 404") << "download404"
                                               << "404" << 1;
    }
    void flowFailuresEndWithAReason()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(int, failedState);
        // Builds its own feed instead of calling useAppcast, because some rows need to change the
        // status or the behaviour of the response that serves it.
        QByteArray feed = "/feed" + QByteArray::number(++serial) + ".json";
        const QByteArray body =
            QJsonDocument(QJsonObject{{"updates",
                                       QJsonObject{{"linux", platform("99.0", server->baseUrl() + "/get/setup.deb")}}}})
                .toJson();
        LocalHttpServer::Response r;
        r.body = body;
        if (fault == "feed404")
            r.status = 404;
        else if (fault == "silent")
            r.behaviour = LocalHttpServer::Response::NeverAnswer;
        server->route(feed, r);
        LocalHttpServer::Response missing;
        missing.status = 404;
        // A sizeable error page, so progress would move away from 0 if its bytes were counted as
        // installer data.
        missing.body = QByteArray(20000, 'x');
        server->route("/get/setup.deb", missing);
        QString url = server->baseUrl() + QString::fromLatin1(feed);
        // Listening for a moment yields a port number that was free. Once the socket is closed
        // nothing answers there, and a connection is refused.
        if (fault == "refused") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closed.serverPort());
            closed.close();
        }
        QSettings().setValue(ServiceConfig::group() + "/AppcastUrl", url);

        appUpdate app;
        AppUpdateController flow(&app);
        // The silent feed does not finish by itself, so this limit of 1.5 seconds is what ends its
        // check. It has to be set before check() is called.
        flow.setCheckBoundMs(1500);
        flow.check();
        // For the installer row the check must succeed first. Only then is there a release to
        // download and a later stage that can fail.
        if (failedState == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(flow.state(), AppUpdateController::Available, TestEnv::kSettleMs);
            flow.download();
            QCOMPARE(flow.state(), AppUpdateController::Downloading);
        }
        QTRY_COMPARE_WITH_TIMEOUT(flow.state(), AppUpdateController::Failed, TestEnv::kSettleMs);
        QVERIFY2(flow.error().contains(reason), qPrintable(flow.error()));
        QCOMPARE(flow.installedVersion(), QCoreApplication::applicationVersion());
        // A failed download shows no progress it did not make, and is retried.
        QCOMPARE(flow.progress(), 0);
        // After a failed download the release is still known and can be fetched again. After a
        // failed check there is nothing to download.
        QCOMPARE(flow.canDownload(), failedState == 1);
        QVERIFY(recorder.opened.isEmpty());

        const int asked = server->requests().size();
        flow.retry();
        // retry() goes back to the stage that failed: a failed download starts again without
        // another check.
        QCOMPARE(flow.state(), failedState == 1 ? AppUpdateController::Downloading : AppUpdateController::Checking);
        QTRY_COMPARE_WITH_TIMEOUT(flow.state(), AppUpdateController::Failed, TestEnv::kSettleMs);
        // In the refused case the address points at the closed port, so this server never sees the
        // retry and its request count cannot grow.
        if (fault != "refused")
            QTRY_VERIFY(server->requests().size() > asked);
        QVERIFY(recorder.opened.isEmpty());
    }
};

// Supplies main() and runs the private slots as tests. The generated moc code is included below
// because both Q_OBJECT classes are defined in this .cpp and not in a header.
QTEST_MAIN(AppUpdateTest)
#include "tst_appupdate.moc"
