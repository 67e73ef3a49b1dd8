// The firmware catalogue against a local server playing the releases API.
#include "firmware/FirmwareList.h"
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

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class FirmwareListTest : public QObject
{
    Q_OBJECT

    LocalHttpServer *server = nullptr;

    // A release object; with withHex false it has no image asset.
    QJsonObject release(const QString &tag, bool prerelease, bool withHex = true, const QString &hexName = QString())
    {
        const QString id = tag;
        QJsonArray assets;
        if (withHex) {
            const QString name = hexName.isEmpty() ? "fw-" + id + ".hex" : hexName;
            const QByteArray image = ":image " + id.toUtf8() + "\n";
            assets.append(QJsonObject{{"name", name},
                                      {"browser_download_url", server->baseUrl() + "/dl/" + id + "/hex"},
                                      {"size", image.size()},
                                      {"updated_at", "2021-05-10T08:00:00Z"}});
            server->redirect(("/dl/" + id + "/hex").toUtf8(), ("/files/" + id + ".hex").toUtf8());
            server->routeBody(("/files/" + id + ".hex").toUtf8(), image);
        }
        assets.append(QJsonObject{{"name", "profile-" + id + ".xml"},
                                  {"browser_download_url", server->baseUrl() + "/files/" + id + ".xml"}});
        assets.append(QJsonObject{{"name", "package-" + id + ".zip"},
                                  {"browser_download_url", server->baseUrl() + "/files/" + id + ".zip"}});
        assets.append(QJsonObject{{"name", "readme.txt"}, {"browser_download_url", server->baseUrl() + "/none"}});
        server->routeBody(("/files/" + id + ".xml").toUtf8(), "<xml " + id.toUtf8() + "/>");
        server->routeBody(("/files/" + id + ".zip").toUtf8(), "PK zip " + id.toUtf8());
        return QJsonObject{
            {"tag_name", tag}, {"prerelease", prerelease}, {"body", "Notes of " + tag}, {"assets", assets}};
    }

    QStringList imageRequestOrder() const
    {
        QStringList order;
        for (const auto &r : server->requests()) {
            if (r.path.startsWith("/dl/"))
                order << QString::fromUtf8(r.path.mid(4, r.path.size() - 8));
        }
        return order;
    }

private slots:
    void initTestCase() { TestEnv::setApplicationIdentity(); }

    void init()
    {
        server = new LocalHttpServer(this);
        QVERIFY(server->listen());
        QSettings().setValue(ServiceConfig::group() + "/ReleasesApiBase", server->baseUrl() + "/repos/");
    }

    void cleanup()
    {
        delete server;
        server = nullptr;
    }

    void repositoryByModelCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("serial");
        QTest::addColumn<int>("baseMode");
        QTest::addColumn<QString>("repo");
        QTest::newRow("0x22") << 0x22 << 0 << 0 << "FulmarV3-Firmware";
        QTest::newRow("0x3A") << 0x3A << 0 << 0 << "WrenU-Firmware";
        QTest::newRow("0x4A serial 140") << 0x4A << 140 << 0 << "WrenW-Firmware";
        QTest::newRow("0x4A serial 1") << 0x4A << 1 << 0 << "WrenWE-Firmware";
        QTest::newRow("0x4A other serial") << 0x4A << 2 << 0 << "Unknown";
        QTest::newRow("0xAA base mode 0") << 0xAA << 0 << 0 << "WrenS";
        QTest::newRow("0xAA base mode 170") << 0xAA << 0 << 170 << "Unknown";
        QTest::newRow("0x0A one digit gets a zero") << 0x0A << 0 << 0 << "WrenF-Firmware";
        QTest::newRow("0x08") << 0x08 << 0 << 0 << "Gannet-Firmware";
        QTest::newRow("0x5B") << 0x5B << 0 << 0 << "Petrel-Firmware";
        QTest::newRow("0x1F serial 140") << 0x1F << 140 << 0 << "Nivex-Curlew-V2";
        QTest::newRow("version digit F") << 0xF4 << 0 << 0 << "Unknown";
        QTest::newRow("0x0D") << 0x0D << 0 << 0 << "Merlin-Firmware";
        QTest::newRow("three digits") << 0x10A << 0 << 0 << "Unknown";
        QTest::newRow("negative") << -1 << 0 << 0 << "Unknown";
    }
    void repositoryByModelCode()
    {
        QFETCH(int, code);
        QFETCH(int, serial);
        QFETCH(int, baseMode);
        QFETCH(QString, repo);
        QCOMPARE(FirmwareList::repositoryFor(code, serial, baseMode), repo);
    }

    void selectionSkipsPrereleases_data()
    {
        QTest::addColumn<QList<bool>>("prerelease");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("six, second pre") << QList<bool>{false, true, false, false, false, false}
                                         << QStringList{"r0", "r2", "r3", "r4"};
        QTest::newRow("three, one pre") << QList<bool>{false, true, false} << QStringList{"r0", "r2"};
        QTest::newRow("five, two pre in first four")
            << QList<bool>{true, false, true, false, false} << QStringList{"r1", "r3", "r4"};
        QTest::newRow("all pre") << QList<bool>{true, true} << QStringList{};
    }
    void selectionSkipsPrereleases()
    {
        QFETCH(QList<bool>, prerelease);
        QFETCH(QStringList, tags);
        QJsonArray array;
        for (int i = 0; i < prerelease.size(); ++i)
            array.append(QJsonObject{{"tag_name", QString("r%1").arg(i)}, {"prerelease", prerelease.at(i)}});
        QStringList got;
        for (const FirmwareRelease &r : FirmwareList::selectReleases(array))
            got << r.tag;
        QCOMPARE(got, tags);
    }

    void assetKindsAreCaseSensitiveAndLastWins()
    {
        QJsonArray assets{QJsonObject{{"name", "A.HEX"}, {"browser_download_url", "u1"}},
                          QJsonObject{{"name", "a.hex"},
                                      {"browser_download_url", "u2"},
                                      {"size", 77},
                                      {"updated_at", "2021-05-10T08:00:00Z"}},
                          QJsonObject{{"name", "b.hex"},
                                      {"browser_download_url", "u3"},
                                      {"size", "x"},
                                      {"updated_at", "2022-01-02T00:00:00Z"}},
                          QJsonObject{{"name", 5}, {"browser_download_url", true}}};
        const auto list = FirmwareList::selectReleases(QJsonArray{
            QJsonObject{{"tag_name", "v1.2.3_Official"}, {"assets", assets}}, QJsonValue(7), QJsonValue("x")});
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).hexName, QStringLiteral("b.hex"));
        QCOMPARE(list.at(0).hexUrl, QStringLiteral("u3"));
        QCOMPARE(list.at(0).hexSize, QStringLiteral("x"));
        QCOMPARE(list.at(0).folder, QStringLiteral("v1.2.3_Official_2022-01-02"));
    }

    void downloadChainOldestFirstIntoTaggedFolders()
    {
        QJsonArray array;
        for (int i = 0; i < 6; ++i)
            array.append(release(QString("v1.%1.0_Official").arg(i), i == 1));
        server->routeBody("/repos/Korvel/WrenU-Firmware/releases", QJsonDocument(array).toJson(), "application/json");

        FirmwareList list;
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x3A, true);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        // The chain follows the images; profiles and packages may still be on the way.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);

        const auto query = server->requestsFor("/repos/Korvel/WrenU-Firmware/releases").value(0);
        QCOMPARE(query.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(imageRequestOrder(),
                 QStringList({"v1.4.0_Official", "v1.3.0_Official", "v1.2.0_Official", "v1.0.0_Official"}));
        const QString folder = list.catalogueRoot() + "/WrenU-Firmware/v1.3.0_Official_2021-05-10/";
        QTRY_COMPARE(readFile(folder + "package-v1.3.0_Official.zip"), QByteArray("PK zip v1.3.0_Official"));
        QCOMPARE(readFile(folder + "fw-v1.3.0_Official.hex"), QByteArray(":image v1.3.0_Official\n"));
        QCOMPARE(readFile(folder + "ReleaseNote.txt"), QByteArray("Notes of v1.3.0_Official"));
        QTRY_COMPARE(readFile(folder + "profile-v1.3.0_Official.xml"), QByteArray("<xml v1.3.0_Official/>"));
        QVERIFY(!QFile::exists(folder + "readme.txt"));
        QVERIFY(!QDir(list.catalogueRoot() + "/WrenU-Firmware/v1.1.0_Official_2021-05-10").exists());

        QSignalSpy folders(&list, &FirmwareList::sig_FirmwareListLoad);
        list.load_firmware_local(0x3A);
        QCOMPARE(folders.at(0).at(0).value<QList<QString>>(),
                 QList<QString>({"v1.0.0_Official_2021-05-10", "v1.2.0_Official_2021-05-10",
                                 "v1.3.0_Official_2021-05-10", "v1.4.0_Official_2021-05-10"}));
        QSignalSpy notes(&list, &FirmwareList::sig_ReleaseNoteListLoad);
        list.load_releaseNotes_local(0x3A);
        QCOMPARE(notes.at(0).at(0).value<QList<QString>>().value(0), QStringLiteral("Notes of v1.0.0_Official"));
        QCOMPARE(notes.at(0).at(1).value<QList<QString>>().size(), 4);
        QVERIFY(notes.at(0).at(1).value<QList<QString>>().value(3).endsWith("fw-v1.4.0_Official.hex"));
        QSignalSpy xmls(&list, &FirmwareList::sig_XmlListLoad);
        list.load_xml_local(0x3A);
        QCOMPARE(xmls.at(0).at(0).value<QList<QString>>().size(), 4);
    }

    void secondQueryReplacesFirst()
    {
        server->routeBody("/repos/Korvel/WrenF-Firmware/releases",
                          QJsonDocument(QJsonArray{release("vA_Official", false)}).toJson());
        server->routeBody(
            "/repos/Korvel/Gannet-Firmware/releases",
            QJsonDocument(QJsonArray{release("vB_Official", false), release("vC_Official", false)}).toJson());
        FirmwareList list;
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE(done.count(), 1);
        list.downloadTheLastFourFirmwareVersion(0x08, true);
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(imageRequestOrder(), QStringList({"vA_Official", "vC_Official", "vB_Official"}));
        QVERIFY(QFile::exists(list.catalogueRoot() + "/Gannet-Firmware/vB_Official_2021-05-10/fw-vB_Official.hex"));
    }

    void releaseWithoutImageDoesNotStallTheChain()
    {
        server->routeBody(
            "/repos/Korvel/WrenF-Firmware/releases",
            QJsonDocument(QJsonArray{release("new_Official", false), release("nohex_Official", false, false),
                                     release("old_Official", false)})
                .toJson());
        FirmwareList list;
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(imageRequestOrder(), QStringList({"old_Official", "new_Official"}));
        // Its profile did not land in another release's folder.
        QVERIFY(server->requestsFor("/files/nohex_Official.xml").isEmpty());
    }

    void failuresKeepStoredFiles_data()
    {
        QTest::addColumn<QByteArray>("setup");
        QTest::newRow("HTTP 500") << QByteArray("500");
        QTest::newRow("redirect to a local file") << QByteArray("file");
        QTest::newRow("redirect to itself") << QByteArray("loop");
        QTest::newRow("not the size the release lists") << QByteArray("size");
        QTest::newRow("larger than any image") << QByteArray("huge");
    }
    void failuresKeepStoredFiles()
    {
        QFETCH(QByteArray, setup);
        FirmwareList list;
        const QString folder = list.catalogueRoot() + "/WrenF-Firmware/bad_Official_2021-05-10/";
        QDir().mkpath(folder);
        {
            QFile good(folder + "fw-bad_Official.hex");
            QVERIFY(good.open(QIODevice::WriteOnly));
            good.write(":good image that is longer than the new one\n");
        }
        server->routeBody("/repos/Korvel/WrenF-Firmware/releases",
                          QJsonDocument(QJsonArray{release("bad_Official", false)}).toJson());
        LocalHttpServer::Response error;
        error.body = "<html>storage error</html>";
        if (setup == "500") {
            error.status = 500;
        } else if (setup == "size") {
            error.body = ":image bad_Official\n+"; // one byte more than listed
        } else if (setup == "huge") {
            error.body = QByteArray(17 << 20, ':');
        } else if (setup == "file") {
            server->redirect("/dl/bad_Official/hex", "file:///etc/passwd");
        } else {
            server->redirect("/dl/bad_Official/hex", "/dl/bad_Official/hex");
        }
        server->route("/files/bad_Official.hex", error);
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        QSignalSpy failed(&list, &FirmwareList::sig_ErrorDownloadFirmware);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, TestEnv::kSettleMs);
        QCOMPARE(failed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);
        QCOMPARE(readFile(folder + "fw-bad_Official.hex"), QByteArray(":good image that is longer than the new one\n"));
        for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!f.startsWith("fw-bad_Official.hex."), qPrintable(f)); // no temporary file left
        QVERIFY(server->requestsFor("/dl/bad_Official/hex").size() <= 6);
    }

    void hostileNamesStayInTheCatalogue()
    {
        QJsonArray assets{QJsonObject{{"name", "../../escape.hex"},
                                      {"browser_download_url", server->baseUrl() + "/f.hex"},
                                      {"updated_at", "2021-05-10"}},
                          QJsonObject{{"name", "../up.zip"}, {"browser_download_url", server->baseUrl() + "/f.zip"}}};
        server->routeBody("/f.hex", "x");
        server->routeBody("/f.zip", "x");
        QJsonArray array{QJsonObject{{"tag_name", "../../tag"}, {"assets", assets}}};
        server->routeBody("/repos/Korvel/WrenF-Firmware/releases", QJsonDocument(array).toJson());
        FirmwareList list;
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE(done.count(), 1);
        // The notes and archives of a release come on their own replies, after the chain's end.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);
        QDirIterator it(QFileInfo(list.catalogueRoot()).absolutePath() + "/..", QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QVERIFY2(!f.endsWith("escape.hex") && !f.endsWith("up.zip"), qPrintable(f));
        }
    }

    void badRepliesEmitNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error reply") << 404 << QByteArray("{}");
        QTest::newRow("truncated json") << 200 << QByteArray("[{\"tag_name\": \"v1\", \"assets\": [");
        QTest::newRow("object instead of array") << 200 << QByteArray("{\"message\": \"Not Found\"}");
    }
    void badRepliesEmitNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer::Response r;
        r.status = status;
        r.body = body;
        server->route("/repos/Korvel/WrenF-Firmware/releases", r);
        FirmwareList list;
        QSignalSpy start(&list, &FirmwareList::sig_downloadStart);
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE(server->requests().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);
        if (status == 200) {
            // Parsed as no release at all: the chain ends at once.
            QCOMPARE(start.count(), 1);
            QCOMPARE(done.count(), 1);
        } else {
            QCOMPARE(start.count(), 0);
            QCOMPARE(done.count(), 0);
        }
    }

    // Each way the release list can fail is said at once, in its own words.
    void catalogueFailuresAreToldApart_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens on the address
        QTest::addColumn<QString>("says");
        QTest::newRow("repository not there") << 404 << "not found (HTTP 404)";
        QTest::newRow("server error") << 503 << "refused the release list of WrenF-Firmware (HTTP 503)";
        QTest::newRow("unreachable") << 0 << "cannot be reached";
    }
    void catalogueFailuresAreToldApart()
    {
        QFETCH(int, status);
        QFETCH(QString, says);
        if (status == 0) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            QSettings().setValue(ServiceConfig::group() + "/ReleasesApiBase",
                                 QString("http://127.0.0.1:%1/repos/").arg(port));
        } else {
            LocalHttpServer::Response r;
            r.status = status;
            r.body = "{\"message\": \"Not Found\"}";
            server->route("/repos/Korvel/WrenF-Firmware/releases", r);
        }
        FirmwareList list;
        QSignalSpy failed(&list, &FirmwareList::sig_catalogueFailed);
        QSignalSpy done(&list, &FirmwareList::sig_downloadDone);
        list.downloadTheLastFourFirmwareVersion(0x0A, true);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        const QString reason = failed.at(0).at(0).toString();
        QVERIFY2(reason.contains(says), qPrintable(reason));
        if (status != 0)
            QVERIFY2(!reason.contains("cannot be reached"), qPrintable(reason));
        else
            QVERIFY2(!reason.contains("HTTP"), qPrintable(reason));
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        QSettings().setValue(ServiceConfig::group() + "/ReleasesApiBase", server->baseUrl() + "/repos/");
    }

    void offlineAndLocalEdges()
    {
        FirmwareList list;
        list.downloadTheLastFourFirmwareVersion(0x0A, false);
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::repliesSettled(&list), TestEnv::kSettleMs);
        QVERIFY(server->requests().isEmpty());

        QSignalSpy folders(&list, &FirmwareList::sig_FirmwareListLoad);
        list.load_firmware_local(0x77);
        QVERIFY(folders.at(0).at(0).value<QList<QString>>().isEmpty());
        QVERIFY(QDir(list.catalogueRoot() + "Unknown").exists());

        QCOMPARE(list.getLocalXml("ProfileName-v1.2.3.xml"), QStringLiteral("v1.2.3"));
        QCOMPARE(list.getLocalXml("Profile.xml"), QStringLiteral("rofile"));
        QCOMPARE(list.getLocalXml("a-b-c"), QStringLiteral("c"));
    }
};

QTEST_MAIN(FirmwareListTest)
#include "tst_firmwarelist.moc"
