// An interrupted save never leaves a store's file half-written: a writer
// killed after writing but before committing, and a write that runs out of
// room, both leave the previous file as it was.
//
// The killed writer is this test binary itself, started again in a helper
// mode: it runs the real store operation and stops inside it, between writing
// and committing, until the test kills it with SIGKILL.
#include "playback/MotionRecordStore.h"
#include "profiles/ExportSettings.h"
#include "profiles/ProfileStore.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "core/AtomicFileWriter.h"
#include "settings/UserSettings.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace StoreTestEnv;

namespace {

const char *const kHelperFlag = "--interrupted-writer";

QString scratch()
{
    return TestEnv::tempRoot() + QStringLiteral("/scratch/");
}
QString importSource()
{
    return scratch() + QStringLiteral("victim.xml");
}

// The file each operation replaces.
QString targetOf(const QString &kind)
{
    const QString data = appDataFolder();
    if (kind == "profile" || kind == "import")
        return data + "/user_profiles/victim.xml";
    if (kind == "desktop profile")
        return desktopFolder() + "/KorvelProfile/victim.xml";
    if (kind == "name list")
        return data + "/user_profiles/profileList.xml";
    if (kind == "recording")
        return data + "/user_playback/victim.xml";
    if (kind == "settings")
        return data + "/user_setting/setting.xml";
    if (kind == "export")
        return desktopFolder() + "/KorvelCustomerProfile.csv";
    return QString();
}

// Runs one real store operation that replaces targetOf(kind).
void runOperation(const QString &kind)
{
    // A profile is written only from a gimbal whose values are all known.
    Gimbal gimbal;
    gimbal.setConnected(true);
    for (int index = 0; index < ParameterTable::kCount; ++index)
        gimbal.parameterReceived(index, float(index));
    ProfileStore store;
    store.setGimbal(&gimbal);
    if (kind == "profile") {
        store.saveXML(QStringLiteral("victim"));
    } else if (kind == "desktop profile") {
        store.addNewProfileDesktop(QStringLiteral("victim"));
    } else if (kind == "import") {
        ProfileStore().importProfile(QUrl::fromLocalFile(importSource()).toString());
    } else if (kind == "name list") {
        ProfileStore().add_profileName_toList({"first.xml", "second.xml"});
    } else if (kind == "recording") {
        QVariantList rec{20};
        for (int i = 1; i <= 3000; ++i)
            rec << i << QStringLiteral("0:%1:%2").arg(i / 50).arg(i % 50 * 20) << 1.5 << -2.25 << 90.0;
        MotionRecordStore().save_playback_XML(QStringLiteral("victim"), rec);
    } else if (kind == "settings") {
        UserSettings().save_setting_XML({true, true});
    } else if (kind == "export") {
        ExportSettings csv;
        csv.setGimbal(&gimbal);
        csv.createFile();
    }
}

int runInterruptedWriter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestEnv::setApplicationIdentity();
    AtomicFileWriter::setBeforeCommitHook([](const QString &path) {
        std::printf("READY %s\n", qPrintable(path));
        std::fflush(stdout);
        for (;;)
            pause();
    });
    runOperation(QString::fromLocal8Bit(argv[2]));
    // Reaching this line means the operation never got to its commit.
    std::printf("FINISHED WITHOUT COMMIT\n");
    return 3;
}

const QByteArray kPrevious = "the previous, complete file\n";

const QStringList kKinds = {"profile", "desktop profile", "import", "name list", "recording", "settings", "export"};

} // namespace

class InterruptedSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
        std::signal(SIGXFSZ, SIG_IGN);
    }

    void init()
    {
        removeTree(appDataFolder());
        removeTree(desktopFolder() + "/KorvelProfile");
        removeTree(desktopFolder() + "/KorvelCustomerProfile.csv");
        removeTree(scratch());
        // A profile of about 20 kB, so the copy takes a while to write.
        QByteArray profile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n";
        while (profile.size() < 20000)
            profile += "    <Params Index=\"PITCH_P\" Value=\"40\"/>\n";
        QVERIFY(writeFile(importSource(), profile + "</OstraProfiles>\n"));
    }

    void killedWriterLeavesPreviousFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &k : kKinds)
            QTest::newRow(qPrintable(k)) << k;
    }
    void killedWriterLeavesPreviousFile()
    {
        QFETCH(QString, kind);
        const QString target = targetOf(kind);
        QVERIFY(writeFile(target, kPrevious));

        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHelperFlag), kind});
        QVERIFY(writer.waitForStarted(10000));
        QByteArray said;
        while (!said.contains('\n') && writer.waitForReadyRead(30000))
            said += writer.readAllStandardOutput();
        QVERIFY2(said.startsWith("READY " + target.toLocal8Bit()), said.constData());

        // Stopped after writing everything, before the commit: the target is untouched.
        QCOMPARE(readFile(target), kPrevious);
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(readFile(target), kPrevious);

        // The same operation left to finish does replace the file.
        runOperation(kind);
        const QByteArray after = readFile(target);
        QVERIFY(!after.isEmpty());
        QVERIFY(after != kPrevious);
    }

    void writeThatRunsOutOfRoomLeavesPreviousFile_data() { killedWriterLeavesPreviousFile_data(); }
    void writeThatRunsOutOfRoomLeavesPreviousFile()
    {
        QFETCH(QString, kind);
        const QString target = targetOf(kind);
        QVERIFY(writeFile(target, kPrevious));
        const QString folder = QFileInfo(target).absolutePath();
        const QStringList before = filesBelow(folder);

        // A file-size limit makes every write past 64 bytes fail as on a full disk.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        small.rlim_cur = 64;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        runOperation(kind);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);

        QCOMPARE(readFile(target), kPrevious);
        QCOMPARE(filesBelow(folder), before); // no temporary file left behind
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kHelperFlag) == 0)
        return runInterruptedWriter(argc, argv);
    QCoreApplication app(argc, argv);
    InterruptedSaveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedsave.moc"
