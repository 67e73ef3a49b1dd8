// The cloud profile client against a local server playing the profile service.
#include "profiles/CloudProfileClient.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using Outcome = CloudProfileClient::Outcome;
// Lets Outcome be the type of a test data column. The macro has to stand at global scope, ahead of
// the first use in addColumn and QFETCH.
Q_DECLARE_METATYPE(CloudProfileClient::Outcome)

namespace {

// A file that cannot be opened reads as "<missing>", so it can be told from an empty one in a
// comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// QSettings cannot be copied, so returning it by value relies on the object being built directly
// in the caller. The tests use it to plant or read the stored email behind the client's back.
QSettings nativeStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Korvel", "Ostra");
}

} // namespace

// Each test gives the local server canned answers per path, lets a CloudProfileClient send its
// requests, and checks three sides: the signals, the requests the server recorded, and the files
// in the profile folder. Replies arrive through the event loop, so results are waited for. To show
// that something does not happen, a test first waits until the replies have settled.
class CloudProfileTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;
    // Ends with a slash for appending names; chopped(1) gives the path of the folder itself.
    QString folder;

private slots:
    void initTestCase()
    {
        // The application's identity is part of the path that QStandardPaths returns, so it has to
        // be set before the folder is asked for.
        TestEnv::setApplicationIdentity();
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/user_profiles/";
    }

    void init()
    {
        // A new server per test and per data row means that routes and recorded requests never
        // carry over.
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        // The address changes with the server, so it is stored here, before the test creates its
        // client.
        QSettings().setValue(ServiceConfig::group() + "/CloudProfileBase", server->baseUrl() + "/svc/");
        QDir(folder).removeRecursively();
        QFile::remove(folder.chopped(1)); // left by a failed blocked-folder case
    }

    void cleanup()
    {
        // Runs after a failed test too. Without it the servers would pile up as children of the
        // test object until the end.
        delete server;
        server = nullptr;
    }

    void classification_data()
    {
        using K = CloudProfileClient::RequestKind;
        QTest::addColumn<QString>("body");
        // The kind travels as an int because only Outcome is declared as a metatype; the test
        // casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("upload good") << "<p>good</p>" << int(K::Upload) << Outcome::UploadGood;
        QTest::newRow("upload bad") << "bad" << int(K::Upload) << Outcome::UploadBad;
        // For the kind Other the markers of several kinds are tried in turn, so their order
        // decides: "good" comes before the login text.
        QTest::newRow("any page: good wins over login")
            << "good Login successful!" << int(K::Other) << Outcome::UploadGood;
        QTest::newRow("login ok") << "Login successful!" << int(K::Login) << Outcome::LoginOk;
        QTest::newRow("login failed") << "Login failed!" << int(K::Login) << Outcome::LoginFailed;
        // The same body as two rows above, but a login was asked for, so "good" means nothing and
        // the login text decides.
        QTest::newRow("login answer saying good") << "good Login successful!" << int(K::Login) << Outcome::LoginOk;
        QTest::newRow("user list") << "UserProfilesResulta.xml----" << int(K::UserList) << Outcome::UserList;
        QTest::newRow("all-user list") << "AllUser_ProfilesResulta.xml----" << int(K::AllUserList)
                                       << Outcome::AllUserList;
        QTest::newRow("list failed") << "UserProfilesFailed" << int(K::UserList) << Outcome::UserListFailed;
        QTest::newRow("download ok") << "x<!doctype html>Download successful!" << int(K::Download)
                                     << Outcome::DownloadOk;
        QTest::newRow("download failed") << "Download failed!" << int(K::Download) << Outcome::DownloadFailed;
        QTest::newRow("deleted") << "File deleted!" << int(K::Delete) << Outcome::Deleted;
        QTest::newRow("delete failed") << "Delete failed!" << int(K::Delete) << Outcome::DeleteFailed;
        // "All_Profiles_Result_Failed" starts with the success marker "All_Profiles_Result".
        // Unless failure is looked for first, a failed sync would pass as a good one.
        QTest::newRow("sync failed before sync ok")
            << "All_Profiles_Result_Failed" << int(K::Sync) << Outcome::SyncFailed;
        QTest::newRow("sync ok") << "All_Profiles_Resulta||b----" << int(K::Sync) << Outcome::SyncOk;
        QTest::newRow("mail sent") << "Mail was successfully sent !" << int(K::Register) << Outcome::MailSent;
        QTest::newRow("reset mail sent") << "Mail was successfully sent !" << int(K::ResetPassword)
                                         << Outcome::MailSent;
        QTest::newRow("registration failed") << "Registration failed!" << int(K::Register) << Outcome::RegisterFailed;
        QTest::newRow("database error needs both texts")
            << "error: Microsoft OLE DB Provider for SQL Server" << int(K::Upload) << Outcome::DatabaseError;
        // The word "error" alone does not make a database error. The search goes on and finds
        // EmptyResult.
        QTest::newRow("any page: plain error goes on to empty result")
            << "error EmptyResult" << int(K::Other) << Outcome::EmptyResult;
        QTest::newRow("mail error") << "Error Sending Mail" << int(K::ResetPassword) << Outcome::MailError;
        QTest::newRow("account not found") << "Account not found." << int(K::ResetPassword) << Outcome::AccountNotFound;
        QTest::newRow("markers are case-sensitive") << "GOOD LOGIN SUCCESSFUL!" << int(K::Other) << Outcome::Nothing;
        QTest::newRow("nothing") << "<html>503</html>" << int(K::Other) << Outcome::Nothing;
        // An answer is read only as an answer to what was asked.
        QTest::newRow("listing with good in a name")
            << "UserProfilesResultgood.xml----" << int(K::UserList) << Outcome::UserList;
        // File names are part of a listing and may contain the marker of another answer. The kind
        // of request keeps them from being read as one.
        QTest::newRow("listing with Login failed! in a name")
            << "UserProfilesResultLogin failed!.xml----" << int(K::UserList) << Outcome::UserList;
        QTest::newRow("listing answer saying Login successful!")
            << "Login successful!" << int(K::UserList) << Outcome::Nothing;
        QTest::newRow("upload answer saying Download successful!")
            << "Download successful!" << int(K::Upload) << Outcome::Nothing;
        QTest::newRow("download answer saying good") << "good" << int(K::Download) << Outcome::Nothing;
        QTest::newRow("sync answer saying File deleted!") << "File deleted!" << int(K::Sync) << Outcome::Nothing;
    }
    void classification()
    {
        QFETCH(QString, body);
        QFETCH(int, kind);
        QFETCH(Outcome, outcome);
        QCOMPARE(CloudProfileClient::classify(body, CloudProfileClient::RequestKind(kind)), outcome);
    }

    void loginSendsEncodedFormKeepsCookieAndStoresEmail()
    {
        LocalHttpServer::Response login;
        login.body = "<html>Login successful!</html>";
        login.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("ASPSESSION=abc123; path=/")));
        server->route("/svc/testLI.asp", login);
        // Only four dashes separate names, so "two---x.xml" with its three dashes stays one name.
        server->routeBody("/svc/TestUser.asp", "UserProfilesResultone.xml----two---x.xml----");

        CloudProfileClient client;
        QSignalSpy loginDone(&client, &CloudProfileClient::loginDone);
        QSignalSpy listChanged(&client, &CloudProfileClient::fileListChanged);
        // The email is stored before the list reply arrives.
        QString emailWhenListAsked;
        // The stored email is read at the moment the list request reaches the server. Reading it
        // at the end of the test would not show that it was stored before the client went on.
        connect(server, &LocalHttpServer::requestReceived, this, [&](const QByteArray &path) {
            if (path == "/svc/TestUser.asp")
                emailWhenListAsked = nativeStore().value("Profile/Email").toString();
        });
        // Both values contain characters with a meaning in a form. Unencoded, "&" would start a
        // new field and "+" would be read as a space, so they must arrive as %26 and %2B, and the
        // space as %20.
        client.userLogIn("a+b&c@x.y", "p&ss w+rd");
        // The list is the last link of the chain: the login reply makes the client ask for the
        // listing, and its reply changes the list. One wait therefore covers both requests.
        QTRY_COMPARE(listChanged.count(), 1);

        QCOMPARE(loginDone.count(), 1);
        QCOMPARE(loginDone.at(0).at(0).toBool(), true);
        const auto post = server->requestsFor("/svc/testLI.asp").value(0);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.body, QByteArray("UEmail=a%2Bb%26c%40x.y&UPassword=p%26ss%20w%2Brd"));
        QVERIFY(post.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        const auto list = server->requestsFor("/svc/TestUser.asp").value(0);
        QCOMPARE(list.method, QByteArray("GET"));
        // The session cookie set by the login answer has to come back with the next request, so
        // both must go through the same cookie store.
        QVERIFY(list.headers.value("cookie").contains("ASPSESSION=abc123"));
        QCOMPARE(client.fileList(), QStringList({"one.xml", "two---x.xml"}));
        QCOMPARE(client.get_email(), QStringLiteral("a+b&c@x.y"));
        QCOMPARE(emailWhenListAsked, QStringLiteral("a+b&c@x.y"));

        // The password is never kept.
        QSettings s = nativeStore();
        for (const QString &key : s.allKeys())
            QVERIFY(!s.value(key).toString().contains("p&ss"));
        // A second client has not logged in, so it can know the address only from the settings.
        CloudProfileClient reopened;
        QCOMPARE(reopened.get_email(), QStringLiteral("a+b&c@x.y"));
    }

    void failedLoginKeepsEmail()
    {
        // An older address is planted first. A failed login must neither overwrite it with the new
        // one nor ask for a listing.
        nativeStore().setValue("Profile/Email", "old@x.y");
        server->routeBody("/svc/testLI.asp", "Login failed!");
        CloudProfileClient client;
        QSignalSpy loginDone(&client, &CloudProfileClient::loginDone);
        client.userLogIn("new@x.y", "pw");
        QTRY_COMPARE(loginDone.count(), 1);
        QCOMPARE(loginDone.at(0).at(0).toBool(), false);
        QCOMPARE(client.get_email(), QStringLiteral("old@x.y"));
        QVERIFY(server->requestsFor("/svc/TestUser.asp").isEmpty());
    }

    void listingParsing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        // Nothing after the marker gives a list with one empty name, not an empty list. Only
        // EmptyResult, or a failed listing, gives no names at all.
        QTest::newRow("empty listing") << QByteArray("UserProfilesResult") << QStringList({""});
        QTest::newRow("marker and separator only") << QByteArray("UserProfilesResult----") << QStringList({""});
        // The separator cannot be escaped, so a name that contains four dashes arrives as two
        // names.
        QTest::newRow("name with four dashes splits")
            << QByteArray("UserProfilesResulta----b.xml----") << QStringList({"a", "b.xml"});
        QTest::newRow("no trailing separator") << QByteArray("UserProfilesResulta.xml") << QStringList({"a.xml"});
        QTest::newRow("empty list result") << QByteArray("EmptyResult") << QStringList();
        QTest::newRow("list failed") << QByteArray("UserProfilesFailed") << QStringList();
    }
    void listingParsing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        server->routeBody("/svc/TestUser.asp", body);
        CloudProfileClient client;
        // Set before the spy exists, so that this change is not counted. Rows that expect no names
        // thereby show that the old list is cleared and not just left alone.
        client.setFileList({"stale.xml"});
        QSignalSpy listChanged(&client, &CloudProfileClient::fileListChanged);
        client.userAllProfiles();
        QTRY_COMPARE(listChanged.count(), 1);
        QCOMPARE(listChanged.at(0).at(0).toStringList(), names);
        QCOMPARE(client.get_all_cloud_profiles(), names);
    }

    // A successful upload or deletion makes the client ask for the listing again. If a listing
    // with "good" in a name were taken for an upload answer, it would ask for itself without end.
    void listingWithMarkerWordsNeverCycles_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("good in a name") << QByteArray("UserProfilesResultgood_tilt.xml----b.xml----")
                                        << QStringList({"good_tilt.xml", "b.xml"});
        QTest::newRow("File deleted! in a name")
            << QByteArray("UserProfilesResultFile deleted!.xml----") << QStringList({"File deleted!.xml"});
        QTest::newRow("page without listing marker") << QByteArray("<html>good morning</html>") << QStringList();
    }
    void listingWithMarkerWordsNeverCycles()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        server->routeBody("/svc/TestUser.asp", body);
        CloudProfileClient client;
        QSignalSpy uploadDone(&client, &CloudProfileClient::uploadDone);
        QSignalSpy deleteDone(&client, &CloudProfileClient::deleteDone);
        client.userAllProfiles();
        QTRY_COMPARE(server->requestsFor("/svc/TestUser.asp").size(), 1);
        // A second request would be sent while the first reply is handled, so the count means
        // something only once the replies have settled.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&client), TestEnv::kSettleMs);
        QCOMPARE(server->requestsFor("/svc/TestUser.asp").size(), 1);
        // The page without a listing marker has no names to compare; for it the single request is
        // the whole check.
        if (!names.isEmpty()) {
            QCOMPARE(client.fileList(), names);
            QCOMPARE(uploadDone.count(), 0);
            QCOMPARE(deleteDone.count(), 0);
        }
    }

    void uploadRefreshesListAndEncodesContent()
    {
        // The name holds a space and "&", the content "+", quotes and a newline, so that both form
        // fields need encoding.
        writeFile(folder + "my a&b.xml", "<P a=\"1+2\"/>\n");
        server->routeBody("/svc/testServerPost.asp", "good");
        // Overwriting uses a page of its own. It answers "bad" here, so both outcomes of an upload
        // are seen in one test.
        server->routeBody("/svc/UserUpdateSameFileName.asp", "bad");
        server->routeBody("/svc/TestUser.asp", "UserProfilesResultmy a&b.xml----");
        CloudProfileClient client;
        QSignalSpy uploadDone(&client, &CloudProfileClient::uploadDone);
        QSignalSpy listChanged(&client, &CloudProfileClient::fileListChanged);
        client.userUploadFile("my a&b.xml");
        // The client asks for the listing by itself after a good upload; when the list has
        // changed, uploadDone must already have been sent.
        QTRY_COMPARE(listChanged.count(), 1);
        QCOMPARE(uploadDone.count(), 1);
        QCOMPARE(uploadDone.at(0).at(0).toBool(), true);
        QCOMPARE(server->requestsFor("/svc/testServerPost.asp").value(0).body,
                 QByteArray("insertCMD=%3CP%20a%3D%221%2B2%22%2F%3E%0A&fileName=my%20a%26b.xml"));

        client.userUploadFile_Overwrite("my a&b.xml");
        QTRY_COMPARE(uploadDone.count(), 2);
        QCOMPARE(uploadDone.at(1).at(0).toBool(), false);

        // A file that cannot be read sends nothing, and says so at once.
        const int before = server->requests().size();
        QSignalSpy failed(&client, &CloudProfileClient::requestFailed);
        client.userUploadFile("missing.xml");
        // Nothing is waited for here: the failure is signalled before userUploadFile returns. Code
        // connected to uploadDone has to cope with being called that early.
        QCOMPARE(uploadDone.count(), 3);
        QCOMPARE(uploadDone.at(2).at(0).toBool(), false);
        QVERIFY2(failed.value(0).value(0).toString().startsWith("cannot read missing.xml"),
                 qPrintable(failed.value(0).value(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&client), TestEnv::kSettleMs);
        QCOMPARE(server->requests().size(), before);
    }

    void downloadRecoversTextAndReplacesFile()
    {
        // The old file is much longer than the new content, so a replacement that did not shorten
        // it would show in the comparison.
        writeFile(folder + "p.xml", QByteArray(5000, 'z'));
        // The profile is the part before "<!doctype html>"; the rest is the page that carries the
        // success text. Entities are turned back into characters, so &quot;1 &amp;amp; 2&quot; in
        // the source becomes "1 & 2" in quotes, and one newline is added at the end.
        server->routeBody(
            "/svc/testServerDownLoad.asp",
            "&lt;Profile&gt;\n  &lt;Params Name=&quot;A&quot; v=&quot;1 &amp; 2&quot;/&gt;\n&lt;/Profile&gt;"
            "<!doctype html><html>Download successful!</html>");
        CloudProfileClient client;
        QSignalSpy done(&client, &CloudProfileClient::downloadDone);
        QSignalSpy local(&client, &CloudProfileClient::local_profiles);
        client.userDownloadFile("p.xml");
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(server->requestsFor("/svc/testServerDownLoad.asp").value(0).body, QByteArray("fileDown=p.xml"));
        QCOMPARE(readFile(folder + "p.xml"), QByteArray("<Profile>\n  <Params Name=\"A\" v=\"1 & 2\"/>\n</Profile>\n"));
        // Storing a file announces the local profiles once, with the folder's new content.
        QCOMPARE(local.count(), 1);
        QCOMPARE(local.at(0).at(0).toStringList(), QStringList({"p.xml"}));
    }

    void allUserDownloadSendsUserId()
    {
        server->routeBody("/svc/testServerDownLoadAllUser.asp", "Download failed!");
        CloudProfileClient client;
        QSignalSpy done(&client, &CloudProfileClient::downloadDone);
        // The user id is signed and goes out as plain decimal text, minus included.
        client.allUserDownloadFile("x y.xml", -42);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(server->requestsFor("/svc/testServerDownLoadAllUser.asp").value(0).body,
                 QByteArray("fileDown=x%20y.xml&userID=-42"));
    }

    void hostileDownloadNameStaysInFolder()
    {
        // The server reports success and sends content, so the refusal can come only from the
        // client's own check of the name.
        server->routeBody("/svc/testServerDownLoad.asp", "owned<!doctype html>Download successful!");
        CloudProfileClient client;
        QSignalSpy done(&client, &CloudProfileClient::downloadDone);
        QSignalSpy local(&client, &CloudProfileClient::local_profiles);
        client.userDownloadFile("../escaped.xml");
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false); // nothing was stored
        QVERIFY(!QFile::exists(folder + "../escaped.xml"));
        QCOMPARE(local.count(), 0);
    }

    void bulkDownloadStoresEachPlainEntry()
    {
        writeFile(folder + "a.xml", QByteArray(3000, 'q'));
        // After the marker come entries split by "----", each a name, "||" and the content.
        // Entities are decoded and the double space in "line  2" is kept. The two names with a
        // slash are refused, but they do not stop the other entries from being stored.
        server->routeBody("/svc/testServerDownLoadAllProfiles.asp",
                          "All_Profiles_Resulta.xml||line 1\nline  2----b.xml||&lt;b/&gt;----noseparator.xml"
                          "----../up.xml||evil----sub/x.xml||evil----");
        CloudProfileClient client;
        QSignalSpy sync(&client, &CloudProfileClient::syncDone);
        client.userDownloadAllFile();
        QTRY_COMPARE(sync.count(), 1);
        // Two entries were refused: the sync says it failed, the rest is stored.
        QCOMPARE(sync.at(0).at(0).toBool(), false);
        QCOMPARE(readFile(folder + "a.xml"), QByteArray("line 1\nline  2\n"));
        QCOMPARE(readFile(folder + "b.xml"), QByteArray("<b/>\n"));
        // Without "||" the whole entry names the file and the content drops one character.
        QCOMPARE(readFile(folder + "noseparator.xml"), QByteArray("oseparator.xml\n"));
        // The slash in the entry names would lead one file above the folder and one below it;
        // neither may exist.
        QVERIFY(!QFile::exists(folder + "../up.xml"));
        QVERIFY(!QFile::exists(folder + "sub/x.xml"));
        QCOMPARE(client.get_all_files_in_upload_folder(), QStringList({"a.xml", "b.xml", "noseparator.xml"}));
    }

    void bulkDownloadReportsWhetherEverythingWasStored_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("folderBlocked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("all stored") << QByteArray("All_Profiles_Resulta.xml||x----b.xml||y----") << false << true
                                    << QStringList{"a.xml", "b.xml"};
        // A marker with no entries is a success with nothing to store, as opposed to a failure.
        QTest::newRow("empty listing") << QByteArray("All_Profiles_Result----") << false << true << QStringList{};
        QTest::newRow("one hostile name")
            << QByteArray("All_Profiles_Resulta.xml||x----../b.xml||y----") << false << false << QStringList{"a.xml"};
        QTest::newRow("folder cannot be written")
            << QByteArray("All_Profiles_Resulta.xml||x----") << true << false << QStringList{};
    }
    void bulkDownloadReportsWhetherEverythingWasStored()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, folderBlocked);
        QFETCH(bool, ok);
        QFETCH(QStringList, stored);
        // init() has removed the folder, so its path is free for a regular file. The check that
        // follows matters because a failed QVERIFY inside writeFile returns only from that helper.
        if (folderBlocked) { // a file where the folder belongs
            writeFile(folder.chopped(1), "in the way");
            QVERIFY(QFileInfo(folder.chopped(1)).isFile());
        }
        server->routeBody("/svc/testServerDownLoadAllProfiles.asp", body);
        CloudProfileClient client;
        QSignalSpy sync(&client, &CloudProfileClient::syncDone);
        client.userDownloadAllFile();
        QTRY_COMPARE(sync.count(), 1);
        QCOMPARE(sync.at(0).at(0).toBool(), ok);
        QCOMPARE(client.get_all_files_in_upload_folder(), stored);
    }

    void failedSyncStoresNothing()
    {
        // The body has the success marker as a prefix and a complete entry for c.xml. Reading it
        // as a success would therefore create a file, which the last check would notice.
        server->routeBody("/svc/testServerDownLoadAllProfiles.asp", "All_Profiles_Result_Failed c.xml||x----");
        CloudProfileClient client;
        QSignalSpy sync(&client, &CloudProfileClient::syncDone);
        client.userDownloadAllFile();
        QTRY_COMPARE(sync.count(), 1);
        QCOMPARE(sync.at(0).at(0).toBool(), false);
        QVERIFY(client.get_all_files_in_upload_folder().isEmpty());
    }

    void deleteRegisterAndReset()
    {
        server->routeBody("/svc/testDelete.asp", "File deleted!");
        server->routeBody("/svc/TestUser.asp", "EmptyResult");
        server->routeBody("/svc/RegisterWithEmailActiveForApp.asp", "Registration failed!");
        server->routeBody("/svc/ForgotPasswordForApp.asp", "Account not found.");
        CloudProfileClient client;
        QSignalSpy deleted(&client, &CloudProfileClient::deleteDone);
        QSignalSpy list(&client, &CloudProfileClient::fileListChanged);
        QSignalSpy reg(&client, &CloudProfileClient::registerDone);
        QSignalSpy notFound(&client, &CloudProfileClient::reset_email_fail_not_exist_account);
        // Three requests are under way together and their replies may come in any order, so the
        // wait covers all three results. The list change comes from the listing that follows the
        // deletion.
        client.userDeleteFile("gone.xml");
        client.userRegister("pw", "n@x.y");
        client.userResetPWD("n@x.y");
        QTRY_VERIFY(list.count() == 1 && reg.count() == 1 && notFound.count() == 1);
        QCOMPARE(deleted.at(0).at(0).toBool(), true);
        QCOMPARE(reg.at(0).at(0).toBool(), false);
        QCOMPARE(server->requestsFor("/svc/testDelete.asp").value(0).body, QByteArray("fileDel=gone.xml"));
        // userRegister takes the password first and the address second, and the form keeps that
        // order.
        QCOMPARE(server->requestsFor("/svc/RegisterWithEmailActiveForApp.asp").value(0).body,
                 QByteArray("Password=pw&Email=n%40x.y"));
    }

    // Answers that must never be taken for success nor change a local file.
    void hostileAnswersAreNotTakenForSuccess_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const int normal = int(LocalHttpServer::Response::Normal);
        QTest::newRow("upload: HTTP 500 page saying good")
            << "upload" << 500 << normal << QByteArray("<p>good</p>") << "answered HTTP 500";
        QTest::newRow("download: HTTP 500 page saying success")
            << "download" << 500 << normal << QByteArray("x<!doctype html>Download successful!") << "answered HTTP 500";
        // 17 << 20 is 17,825,792 bytes, one MiB over the limit for an answer. The success text
        // stands at the very end, so finding it must not be enough.
        QTest::newRow("download: answer of 17 MiB")
            << "download" << 200 << normal << QByteArray(17 << 20, 'x') + "Download successful!"
            << "at most 16 MiB";
        QTest::newRow("download: connection cut") << "download" << 200 << int(LocalHttpServer::Response::CloseMidBody)
                                                  << QByteArray("<p/>Download successful!") << "";
        // 600 KiB pass the 16 MiB limit for answers but not the 512 KiB limit for a single
        // profile; the two are checked separately.
        QTest::newRow("download: content larger than any profile")
            << "download" << 200 << normal << QByteArray(600 << 10, 'z') + "<!doctype html>Download successful!"
            << "larger than 512 KiB";
        QTest::newRow("delete: HTTP 500 page saying deleted")
            << "delete" << 500 << normal << QByteArray("File deleted!") << "answered HTTP 500";
        QTest::newRow("sync: HTTP 503") << "sync" << 503 << normal << QByteArray("All_Profiles_Resultp.xml||x----")
                                        << "answered HTTP 503";
        // The name ends in .xml and stays in the folder, but it belongs to the store's own list.
        // Accepting it would let an answer replace that list.
        QTest::newRow("sync: the store's own list")
            << "sync" << 200 << normal << QByteArray("All_Profiles_ResultprofileList.xml||<x/>----")
            << "\"profileList.xml\", which is not stored";
        QTest::newRow("sync: not a profile")
            << "sync" << 200 << normal << QByteArray("All_Profiles_Result.bashrc||x----")
            << "\".bashrc\", which is not stored";
    }
    void hostileAnswersAreNotTakenForSuccess()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(int, behaviour);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        // Both files must come through each row byte for byte. The upload row also needs p.xml to
        // have something to send.
        writeFile(folder + "p.xml", "<OstraProfiles/>\n");
        writeFile(folder + "profileList.xml", "<OstraProfilesList/>\n");
        // The listing page is given a valid answer, although no row may ask for it. A request
        // there would mean that a failure was followed up like a success.
        server->routeBody("/svc/TestUser.asp", "UserProfilesResultp.xml----");
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        r.behaviour = LocalHttpServer::Response::Behaviour(behaviour);
        const QMap<QString, QByteArray> pages{{"upload", "/svc/testServerPost.asp"},
                                              {"download", "/svc/testServerDownLoad.asp"},
                                              {"delete", "/svc/testDelete.asp"},
                                              {"sync", "/svc/testServerDownLoadAllProfiles.asp"}};
        server->route(pages.value(op), r);

        CloudProfileClient client;
        QSignalSpy failed(&client, &CloudProfileClient::requestFailed);
        QSignalSpy upload(&client, &CloudProfileClient::uploadDone);
        QSignalSpy download(&client, &CloudProfileClient::downloadDone);
        QSignalSpy deleted(&client, &CloudProfileClient::deleteDone);
        QSignalSpy sync(&client, &CloudProfileClient::syncDone);
        QSignalSpy local(&client, &CloudProfileClient::local_profiles);
        // Points at the signal that belongs to the row's operation, so the checks below are
        // written once. Anything that is not upload, download or delete falls to sync.
        QSignalSpy *done = op == "upload" ? &upload : op == "download" ? &download : op == "delete" ? &deleted : &sync;
        if (op == "upload")
            client.userUploadFile("p.xml");
        else if (op == "download")
            client.userDownloadFile("p.xml");
        else if (op == "delete")
            client.userDeleteFile("p.xml");
        else
            client.userDownloadAllFile();
        QTRY_COMPARE_WITH_TIMEOUT(done->count(), 1, TestEnv::kSettleMs);
        QCOMPARE(done->at(0).at(0).toBool(), false);
        QVERIFY(!failed.isEmpty());
        QVERIFY2(failed.at(0).at(0).toString().contains(reason), qPrintable(failed.at(0).at(0).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&client), TestEnv::kSettleMs);
        // The sum over all four signals is 1, so the operation ended once and no other operation
        // was reported with it.
        QCOMPARE(upload.count() + download.count() + deleted.count() + sync.count(), 1);
        QVERIFY(server->requestsFor("/svc/TestUser.asp").isEmpty());
        QCOMPARE(local.count(), 0);
        QCOMPARE(readFile(folder + "p.xml"), QByteArray("<OstraProfiles/>\n"));
        QCOMPARE(readFile(folder + "profileList.xml"), QByteArray("<OstraProfilesList/>\n"));
        // Hidden files are listed too; otherwise a stored .bashrc or a leftover temporary file
        // with a leading dot would go unseen.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"p.xml", "profileList.xml"}));
    }

    // A download whose file cannot be written whole (a full disk, here a
    // file-size limit) reports failure and leaves the old profile as it was.
    void downloadThatCannotBeWrittenKeepsTheOldProfile()
    {
        // The sizes are chosen around the limit of 4096 bytes set below: the old profile of 2153
        // fits, the new content of more than 8192 does not, so its writing has to fail part of the
        // way.
        const QByteArray old(2153, 'o');
        writeFile(folder + "p.xml", old);
        server->routeBody("/svc/testServerDownLoad.asp",
                          "&lt;OstraProfiles/&gt;" + QByteArray(8192, 'x') + "<!doctype html>Download successful!");
        CloudProfileClient client;
        QSignalSpy done(&client, &CloudProfileClient::downloadDone);
        QSignalSpy local(&client, &CloudProfileClient::local_profiles);
        struct rlimit before
        {
        };
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write return an error that the client can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Copying the old limits keeps the hard limit as it was, and so allows the soft one to be
        // raised again afterwards.
        struct rlimit small = before;
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        client.userDownloadFile("p.xml");
        // The result is kept in a variable and not checked at once. A failing check would leave
        // the function before the limit is restored, and each later file write of the process
        // would still be held to 4096 bytes.
        const bool answered = QTest::qWaitFor([&] { return done.count() == 1; }, TestEnv::kSettleMs);
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(answered);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(local.count(), 0);
        QCOMPARE(readFile(folder + "p.xml"), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"p.xml"});
    }

    // A listing whose text says "Login successful!" is a listing: no login
    // handling, no second listing, no settings written.
    void listingAnswerNeverStartsALogin()
    {
        server->routeBody("/svc/TestUser.asp", "Login successful!");
        // An address is stored beforehand and synced. If the listing were handled as a login, the
        // client would store its own and this one would be lost.
        nativeStore().setValue("Profile/Email", "kept@x.y");
        nativeStore().sync();
        CloudProfileClient client;
        QSignalSpy login(&client, &CloudProfileClient::loginDone);
        client.userAllProfiles();
        QTRY_COMPARE(server->requestsFor("/svc/TestUser.asp").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&client), TestEnv::kSettleMs);
        // More time passes before the requests are counted again, so that a second listing that
        // starts late is still noticed.
        QVERIFY(TestEnv::waitTicks(50, 4));
        QCOMPARE(server->requestsFor("/svc/TestUser.asp").size(), 1);
        QCOMPARE(login.count(), 0);
        QCOMPARE(nativeStore().value("Profile/Email").toString(), QStringLiteral("kept@x.y"));
    }

    // A profile sent as it is keeps its markup; it is not read as page text.
    void rawXmlDownloadIsStoredWhole()
    {
        // The content starts as real XML, not as escaped page text. It is cut at "<!doctype html>"
        // as usual, and the markup before that has to stay untouched except for the added newline.
        const QByteArray profile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n"
                                   "    <Params Index=\"PITCH_P\" Value=\"55\"/>\n</OstraProfiles>";
        server->routeBody("/svc/testServerDownLoad.asp", profile + "<!doctype html><html>Download successful!</html>");
        CloudProfileClient client;
        QSignalSpy done(&client, &CloudProfileClient::downloadDone);
        client.userDownloadFile("raw.xml");
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(readFile(folder + "raw.xml"), profile + "\n");
    }

    void badServersReportNothing_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QByteArray>("body");
        // The length is given because the first byte is zero. The word "good" is in there, but a
        // login was asked for, so it is no answer.
        QTest::newRow("binary garbage") << int(LocalHttpServer::Response::Normal) << QByteArray("\x00\xff\xfe good", 8);
        // The success text is sent, but the connection ends before the reply is complete, so it
        // must not count as a login.
        QTest::newRow("closed mid reply")
            << int(LocalHttpServer::Response::CloseMidBody) << QByteArray("<html>Login successful!");
        QTest::newRow("huge body without marker") << int(LocalHttpServer::Response::Normal) << QByteArray(8 << 20, 'x');
    }
    void badServersReportNothing()
    {
        QFETCH(int, behaviour);
        QFETCH(QByteArray, body);
        LocalHttpServer::Response r;
        r.body = body;
        r.behaviour = LocalHttpServer::Response::Behaviour(behaviour);
        server->route("/svc/testLI.asp", r);
        CloudProfileClient client;
        QSignalSpy login(&client, &CloudProfileClient::loginDone);
        QSignalSpy upload(&client, &CloudProfileClient::uploadDone);
        client.userLogIn("a@b.c", "x");
        QTRY_COMPARE(server->requestsFor("/svc/testLI.asp").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&client), TestEnv::kSettleMs);
        // Neither success nor failure is reported: loginDone stays silent when the answer holds no
        // login marker or breaks off.
        QCOMPARE(login.count(), 0);
        QCOMPARE(upload.count(), 0);
    }

    void localListingAndDeletion()
    {
        writeFile(folder + "C.xml", "c");
        writeFile(folder + "b.xml", "b");
        writeFile(folder + "notes.txt", "t");
        writeFile(folder + "a.xml.bak", "x");
        CloudProfileClient client;
        // Names are sorted without regard to case, and only those ending in .xml are listed, which
        // leaves out "a.xml.bak".
        QCOMPARE(client.get_all_files_in_upload_folder(), QStringList({"b.xml", "C.xml"}));
        // This call takes the path of a file, which need not exist, and the result here is the
        // listing of the folder around it.
        QCOMPARE(client.get_all_files_local_default(folder + "whatever.xml"), QStringList({"b.xml", "C.xml"}));

        QSignalSpy local(&client, &CloudProfileClient::local_profiles);
        // Deleting a file that is not there announces nothing; the local profiles are sent again
        // only after a real deletion.
        client.local_delete_file("missing.xml");
        QCOMPARE(local.count(), 0);
        client.local_delete_file("b.xml");
        QCOMPARE(local.count(), 1);
        QCOMPARE(local.at(0).at(0).toStringList(), QStringList({"C.xml"}));
    }

    void listPropertyNotifiesEvenWhenEqual()
    {
        CloudProfileClient client;
        QSignalSpy spy(&client, &CloudProfileClient::all_fileListChanged);
        client.setAll_fileList({"a"});
        // The setter does not compare with the present value, so setting the same list twice
        // notifies twice.
        client.setAll_fileList({"a"});
        QCOMPARE(spy.count(), 2);
    }
};

QTEST_MAIN(CloudProfileTest)
#include "tst_cloudprofile.moc"
