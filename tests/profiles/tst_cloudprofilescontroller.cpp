// The cloud view's flow without a screen, against a local server playing the
// profile service: the login's session and logging out, refreshing the list,
// failures told at once or after the wait bound, and a sync that never
// replaces a local profile the user did not agree to.
#include "profiles/CloudProfilesController.h"
#include "profiles/CloudProfileClient.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// An unreadable file yields "<missing>" and not an empty array, so a comparison can tell a lost
// profile from an empty one and prints which it was.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the folder first, because init() removes it before each test. The result of mkpath()
// needs no check of its own: without the folder the open below fails. The file is closed on
// return, so the bytes are on disk before a controller looks for them.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// QSettings() finds its store through the application's identity, so this works only after
// initTestCase() has set that. init() calls it before a test builds its Flow.
void pointServiceAt(const QString &base)
{
    QSettings().setValue(ServiceConfig::group() + "/CloudProfileBase", base);
}

// The service: a login that sets a session cookie, and a listing that answers
// only a request carrying it.
void serveAccount(LocalHttpServer *server, const QByteArray &list)
{
    LocalHttpServer::Response login;
    login.body = "<html>Login successful!</html>";
    // The path "/" makes the cookie valid for every page of the server, so the listing page
    // receives it after a login on another page.
    login.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("ASPSESSION=abc123; path=/")));
    server->route("/svc/testLI.asp", login);
    // The list is captured by value because the handler runs long after this function has
    // returned. A test may call serveAccount() again to change what later listings hold.
    server->route("/svc/TestUser.asp", [list](const LocalHttpServer::Request &r) {
        LocalHttpServer::Response a;
        // Each name in the list ends with "----": "a.xml----b.xml----" reads as two files. Without
        // the cookie the answer is a refusal, so a filled cloud list proves that the session was
        // sent.
        a.body = r.headers.value("cookie").contains("ASPSESSION=abc123") ? "UserProfilesResult" + list
                                                                         : QByteArray("UserProfilesFailed");
        return a;
    });
}

} // namespace

// Each test, and each row of a data-driven one, starts through init() with a new server and no
// local profiles, so none depends on what another left behind.
class CloudProfilesControllerTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocalHttpServer> server;
    // Ends with a slash, so tests append file names to it directly.
    QString folder;

    // The order of the members matters: the controller takes the client's address and the spies
    // connect to the controller, so each must exist before the next, and destruction runs the
    // other way round. Tests write their local files before building a Flow when its first local
    // list should show them.
    struct Flow
    {
        CloudProfileClient client;
        CloudProfilesController flow{&client};
        QSignalSpy flashed{&flow, &CloudProfilesController::flashed};
        QSignalSpy reminded{&flow, &CloudProfilesController::remind};
    };

    // Runs the event loop until the login has succeeded and no request is open, or gives false at
    // the time limit. True does not promise that the cloud list has arrived; tests that need it
    // wait for cloudFiles() themselves.
    static bool logIn(Flow &f)
    {
        f.flow.logIn("me@example.com", "pw");
        return QTest::qWaitFor([&] { return f.flow.loggedIn() && !f.flow.busy(); }, TestEnv::kSettleMs);
    }

private slots:
    void initTestCase()
    {
        // Must come first: AppLocalDataLocation is built from the organization and application
        // names.
        TestEnv::setApplicationIdentity();
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/user_profiles/";
    }

    void init()
    {
        // Assigning also destroys the previous test's server, so routes and recorded requests
        // start afresh.
        server = std::make_unique<LocalHttpServer>();
        QVERIFY(server->listen());
        // Page names are appended to this base, so testLI.asp is asked for as /svc/testLI.asp, the
        // path the routes use.
        pointServiceAt(server->baseUrl() + "/svc/");
        QDir(folder).removeRecursively();
    }

    void logInRefreshAndLogOut()
    {
        QVERIFY(writeFile(folder + "mine.xml", "<OstraProfiles/>\n"));
        serveAccount(server.get(), "a.xml----");
        Flow f;
        QCOMPARE(f.flow.localFiles(), QStringList{"mine.xml"});
        QVERIFY(!f.flow.loggedIn());
        QVERIFY(logIn(f));
        QTRY_COMPARE_WITH_TIMEOUT(f.flow.cloudFiles(), QStringList{"a.xml"}, TestEnv::kSettleMs);
        QCOMPARE(f.flow.email(), QStringLiteral("me@example.com"));

        // Refresh asks again and shows what the service holds now.
        serveAccount(server.get(), "a.xml----b.xml----");
        QVERIFY(writeFile(folder + "new.xml", "<OstraProfiles/>\n"));
        f.flow.refresh();
        // Checked before the event loop runs again: refresh() marks itself busy and rereads the
        // local folder within the call, while the cloud list has to wait for the service.
        QVERIFY(f.flow.busy());
        QCOMPARE(f.flow.request(), QStringLiteral("refresh"));
        QCOMPARE(f.flow.localFiles(), (QStringList{"mine.xml", "new.xml"}));
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        QCOMPARE(f.flow.cloudFiles(), (QStringList{"a.xml", "b.xml"}));

        // Logging out ends the service's session, not only the screen's flag:
        // a listing asked for afterwards goes without the session cookie.
        f.flow.logOut();
        QVERIFY(!f.flow.loggedIn());
        QVERIFY(f.flow.cloudFiles().isEmpty());
        QCOMPARE(f.flashed.last().at(0).toString(), QStringLiteral("Logged out..."));
        // Counted beforehand so that the wait below sees exactly one more. The listing is asked of
        // the client directly, since the controller itself starts no refresh once logged out.
        const int lists = server->requestsFor("/svc/TestUser.asp").size();
        f.client.userAllProfiles();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor("/svc/TestUser.asp").size(), lists + 1, TestEnv::kSettleMs);
        QVERIFY(!server->requestsFor("/svc/TestUser.asp").last().headers.value("cookie").contains("abc123"));
        // Waits until the answer has been handled. Otherwise the empty list checked next might
        // only mean that nothing had arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&f.client), TestEnv::kSettleMs);
        QVERIFY(f.flow.cloudFiles().isEmpty());
        // Nothing that needs the account acts any more.
        f.flow.sync(true);
        f.flow.refresh();
        QVERIFY(!f.flow.busy());
        // Logging out leaves the same client and controller fit for another login.
        QVERIFY(logIn(f));
    }

    // A service that refuses the connection is reported at once, well before
    // the wait bound (set far beyond the test's own bound here).
    void refusedConnectionIsToldAtOnce_data()
    {
        QTest::addColumn<QString>("request");
        // Decides three things per row: whether a login comes first, which signal must carry the
        // failure, and whether the user is still logged in at the end.
        QTest::addColumn<bool>("asFlash");
        // The second value must equal what the controller's request() returns, as the test
        // compares the two.
        QTest::newRow("login") << "login" << false;
        QTest::newRow("sign up") << "signup" << false;
        QTest::newRow("password reset") << "reset" << false;
        QTest::newRow("refresh") << "refresh" << true;
        QTest::newRow("upload") << "upload" << true;
        QTest::newRow("sync") << "sync" << true;
    }
    void refusedConnectionIsToldAtOnce()
    {
        QFETCH(QString, request);
        QFETCH(bool, asFlash);
        // The upload row needs a readable file, or it would fail before trying to connect.
        QVERIFY(writeFile(folder + "mine.xml", "<OstraProfiles/>\n"));
        serveAccount(server.get(), "mine.xml----");
        Flow f;
        // Ten minutes, 600000 ms, so a pass cannot come from the wait running out.
        f.flow.setWaitMs(10 * 60 * 1000);
        if (asFlash)
            QVERIFY(logIn(f));
        // The same address, nobody listening any more.
        server.reset();

        if (request == "login")
            f.flow.logIn("me@example.com", "pw");
        else if (request == "signup")
            f.flow.signUp("me@example.com", "pw");
        else if (request == "reset")
            f.flow.resetPassword("me@example.com");
        else if (request == "refresh")
            f.flow.refresh();
        else if (request == "upload")
            f.flow.upload("mine.xml", false);
        else
            f.flow.sync(false);
        QCOMPARE(f.flow.request(), request);
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        // Both spies are lvalues of one type, so this binds to the chosen one without a copy,
        // which QSignalSpy does not allow.
        const QSignalSpy &told = asFlash ? f.flashed : f.reminded;
        QVERIFY(!told.isEmpty());
        const QString text = told.last().at(0).toString();
        QVERIFY2(text.contains("refused", Qt::CaseInsensitive), qPrintable(text));
        if (!asFlash)
            QVERIFY2(text.startsWith("Server connecting failed"), qPrintable(text));
        // A failed transfer does not end the session, and a failed account form does not start
        // one.
        QCOMPARE(f.flow.loggedIn(), asFlash);
    }

    // A service that never answers ends the wait at its bound, with the message for it.
    void silentServiceEndsAtTheWaitBound()
    {
        LocalHttpServer::Response silent;
        silent.behaviour = LocalHttpServer::Response::NeverAnswer;
        server->route("/svc/testLI.asp", silent);
        Flow f;
        // Has to stay below the test's own limit, so that the controller gives up before the test
        // does.
        f.flow.setWaitMs(300);
        f.flow.logIn("me@example.com", "pw");
        QVERIFY(f.flow.busy());
        // A second request while one is on its way is not sent.
        f.flow.resetPassword("me@example.com");
        QCOMPARE(f.flow.request(), QStringLiteral("login"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        // Exactly one: the ignored password reset adds no message of its own.
        QCOMPARE(f.reminded.size(), 1);
        QCOMPARE(f.reminded.at(0).at(0).toString(),
                 QStringLiteral("Server connecting failed.\nPlease check the Internet connection"));
        QVERIFY(server->requestsFor("/svc/ForgotPasswordForApp.asp").isEmpty());
    }

    void answersOfTheAccountForms_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("answer");
        // An empty text in this column or the next means that the signal must stay silent.
        QTest::addColumn<QString>("flash");
        QTest::addColumn<QString>("remind");
        QTest::newRow("login refused") << "login" << QByteArray("Login failed!") << "Login failed..."
                                       << "";
        QTest::newRow("sign up refused") << "signup" << QByteArray("Registration failed!") << "Sign up failed..."
                                         << "";
        QTest::newRow("sign up mail") << "signup" << QByteArray("Mail was successfully sent !") << ""
                                      << "Please check email\n to activate your account!";
        // The same answer as for the sign up mail, but another text: the message depends on the
        // request as well as on the answer.
        QTest::newRow("reset mail") << "reset" << QByteArray("Mail was successfully sent !") << ""
                                    << "Please check email\n to reset your password!";
        QTest::newRow("reset: no account") << "reset" << QByteArray("Account not found.") << ""
                                           << "Your account is not registered yet.\n Please sign up!";
    }
    void answersOfTheAccountForms()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, answer);
        QFETCH(QString, flash);
        QFETCH(QString, remind);
        // All three pages give the row's answer, so only the request decides which one is used.
        for (const char *page :
             {"/svc/testLI.asp", "/svc/RegisterWithEmailActiveForApp.asp", "/svc/ForgotPasswordForApp.asp"})
            server->routeBody(page, "<html>" + answer + "</html>");
        Flow f;
        if (request == "login")
            f.flow.logIn("me@example.com", "pw");
        else if (request == "signup")
            f.flow.signUp("me@example.com", "pw");
        else
            f.flow.resetPassword("me@example.com");
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        // last() must not be called on an empty list, so silence is turned into an empty string
        // first.
        QCOMPARE(f.flashed.isEmpty() ? QString() : f.flashed.last().at(0).toString(), flash);
        QCOMPARE(f.reminded.isEmpty() ? QString() : f.reminded.last().at(0).toString(), remind);
        QVERIFY(!f.flow.loggedIn());
    }

    // The cloud list names a profile this device holds too: the flow tells
    // it before the sync, and a sync without the user's yes keeps it, even
    // one the list did not name.
    void syncReplacesOnlyWhatTheUserAgreedTo()
    {
        // Three cases: a.xml is here and in the list, b.xml only in the list, and c.xml is here
        // and comes with the download though the list does not name it.
        QVERIFY(writeFile(folder + "a.xml", "mine a\n"));
        QVERIFY(writeFile(folder + "c.xml", "mine c\n"));
        serveAccount(server.get(), "a.xml----b.xml----");
        // Each entry is name||content, ended by "----", and the first name follows the prefix
        // directly. The saved files end in a newline that these contents lack.
        server->routeBody("/svc/testServerDownLoadAllProfiles.asp",
                          "All_Profiles_Resulta.xml||theirs a----b.xml||theirs b----c.xml||theirs c----");
        Flow f;
        QVERIFY(logIn(f));
        // The conflicts are worked out from the cloud list, so it has to be there first.
        QTRY_COMPARE_WITH_TIMEOUT(f.flow.cloudFiles().size(), 2, TestEnv::kSettleMs);
        // The list has a.xml and b.xml, the device a.xml and c.xml, which leaves a.xml in both.
        QCOMPARE(f.flow.syncConflicts(), QStringList{"a.xml"});
        QVERIFY(f.flow.inCloud("a.xml"));
        QVERIFY(f.flow.onThisDevice("a.xml"));
        QVERIFY(!f.flow.onThisDevice("b.xml"));

        f.flow.sync(false);
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        QCOMPARE(readFile(folder + "a.xml"), QByteArray("mine a\n"));
        QCOMPARE(readFile(folder + "c.xml"), QByteArray("mine c\n"));
        // b.xml had no local copy to protect, so it is saved even without the user's yes.
        QCOMPARE(readFile(folder + "b.xml"), QByteArray("theirs b\n"));
        QCOMPARE(f.flashed.last().at(0).toString(),
                 QStringLiteral("Sync successful... kept on this device: a.xml, c.xml"));
        QCOMPARE(f.flow.localFiles(), (QStringList{"a.xml", "b.xml", "c.xml"}));

        // With the yes, c.xml is replaced too, although syncConflicts() did not name it.
        f.flow.sync(true);
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        QCOMPARE(readFile(folder + "a.xml"), QByteArray("theirs a\n"));
        QCOMPARE(readFile(folder + "c.xml"), QByteArray("theirs c\n"));
        QCOMPARE(f.flashed.last().at(0).toString(), QStringLiteral("Sync successful..."));
    }

    // Transfers go to the page the user chose and tell their outcome with its reason.
    void transfersTellTheirOutcome()
    {
        QVERIFY(writeFile(folder + "mine.xml", "<OstraProfiles/>\n"));
        serveAccount(server.get(), "mine.xml----");
        server->routeBody("/svc/UserUpdateSameFileName.asp", "good");
        LocalHttpServer::Response broken;
        // The body is the one that means success for the upload, so the status alone has to make
        // the delete fail.
        broken.status = 500;
        broken.body = "good";
        server->route("/svc/testDelete.asp", broken);
        Flow f;
        QVERIFY(logIn(f));
        // True picks the page that replaces a file of the same name; false, used further down,
        // would go to testServerPost.asp.
        f.flow.upload("mine.xml", true);
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        QCOMPARE(f.flashed.last().at(0).toString(), QStringLiteral("Upload successful..."));
        QCOMPARE(server->requestsFor("/svc/UserUpdateSameFileName.asp").size(), 1);
        QVERIFY(server->requestsFor("/svc/testServerPost.asp").isEmpty());

        f.flow.removeFromCloud("mine.xml");
        QTRY_VERIFY_WITH_TIMEOUT(!f.flow.busy(), TestEnv::kSettleMs);
        const QString line = f.flashed.last().at(0).toString();
        QVERIFY2(line.startsWith("Delete failed: ") && line.contains("500"), qPrintable(line));

        // A local profile that cannot be read fails at once, nothing sent.
        f.flow.setWaitMs(10 * 60 * 1000);
        f.flow.upload("gone.xml", false);
        // No event loop has run since the call, so the failure was told within upload() itself.
        QVERIFY(!f.flow.busy());
        QVERIFY2(f.flashed.last().at(0).toString().startsWith("Upload failed: cannot read gone.xml"),
                 qPrintable(f.flashed.last().at(0).toString()));
        QVERIFY(server->requestsFor("/svc/testServerPost.asp").isEmpty());

        // Needs no wait: the file and its entry in the local list are gone when the call returns.
        f.flow.removeLocal("mine.xml");
        QVERIFY(f.flow.localFiles().isEmpty());
        QVERIFY(!QFile::exists(folder + "mine.xml"));
    }
};

// Supplies an event loop without a GUI application, which the network replies and waits need. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CloudProfilesControllerTest)
#include "tst_cloudprofilescontroller.moc"
