// ostra-cli flash against the virtual gimbal's bootloader: the image lands in
// its flash, failures end the run with the bootloader's reason, and every
// wait ends within its bound, also after an interrupted run.
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"
#include "support/ZipFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using CliRun::Result;

namespace {

// Builds the hex text in the test itself, so the tests that use it run without srec_cat. The image
// starts at the same base that flashAt reads from when the result is checked.
QString writeHex(const QByteArray &image, const QString &name)
{
    return HexFixtures::writeFile(name, HexFixtures::hexText({{0x08000000, image}}));
}

} // namespace

// Each test starts a fresh simulator and, where a flash should succeed, compares the bytes in the
// emulated flash with the image rather than relying on the tool's word. The exit codes checked are
// 0 for success, 1 for a failure, 3 for a gimbal that does not answer and 130 for an interrupted
// run.
class CliFlashTest : public QObject
{
    Q_OBJECT
private slots:
    void flash_data()
    {
        // In the rows below, stage 0 refuses nothing and -1 means the device is not unplugged. The
        // failure text is searched for both in standard error and in the JSON error.
        QTest::addColumn<int>("nackStage");
        QTest::addColumn<int>("unplugAfter");
        QTest::addColumn<QString>("failure"); // empty: success
        QTest::newRow("srec_cat image, verified, read back") << 0 << -1 << "";
        QTest::newRow("NACK on every data frame")
            << int(BootloaderEmulator::NackWriteData) << -1 << "refused the write at 0x08000000";
        QTest::newRow("unplugged mid-flash") << 0 << 3 << "stopped answering";
    }

    void flash()
    {
        QFETCH(int, nackStage);
        QFETCH(int, unplugAfter);
        QFETCH(QString, failure);
        // Only this test goes through the external tool, so only its rows are skipped when it is
        // absent.
        if (HexFixtures::srecCat().isEmpty())
            QSKIP("srec_cat is not installed (Debian package srecord)");
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        FaultPlan plan;
        plan.bootloaderNackStage = nackStage;
        plan.bootloader.silentAfterWrites = unplugAfter;
        // The faults must be in place before the command starts, since the bootloader dialogue
        // runs entirely inside that one call.
        sim->setFaultPlan(plan);
        const QByteArray image = HexFixtures::pattern(3000, 9);
        const QString hex = TestEnv::tempRoot() + QStringLiteral("/cli.hex");
        const QString readBack = TestEnv::tempRoot() + QStringLiteral("/read-back.bin");
        // All rows share this path. A file left by the successful row would make the later rows
        // fail their check that no read-back exists.
        QFile::remove(readBack);
        QString error;
        QVERIFY2(HexFixtures::srecCatHex({{0x08000000, image}}, hex, &error), qPrintable(error));

        const Result r = CliRun::run({"--port", sim->serialPath(), "--json", "flash", hex, "--read-back=" + readBack},
                                     120000);
        const QJsonObject json = QJsonDocument::fromJson(r.out.trimmed()).object();
        if (failure.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.describe()));
            // Read straight from the emulator, so it holds independently of the "verified" flag
            // the tool reports.
            QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
            QCOMPARE(json.value("verified").toBool(), true);
            QCOMPARE(json.value("firmwareBefore").toString(), QStringLiteral("7.8.1 - Official"));
            QCOMPARE(json.value("firmware").toString(), QStringLiteral("7.8.1 - Official"));
            // Standard error is no terminal here: progress as lines, no carriage returns.
            QVERIFY2(r.err.contains("verifying 100 %\n") && !r.err.contains('\r'), r.err.constData());
            QFile back(readBack);
            QVERIFY(back.open(QIODevice::ReadOnly));
            QCOMPARE(back.readAll(), image);
            // The command may end before the simulated gimbal has left its bootloader, so the test
            // waits for that before it asks for info.
            QTRY_VERIFY_WITH_TIMEOUT(!sim->serial()->inBootloader(), 10000);
            const Result info = CliRun::run({"--port", sim->serialPath(), "info"});
            QVERIFY2(info.code == 0, qPrintable(info.describe()));
            // One start when the simulator came up and one after the flash; an extra restart would
            // raise the count and fail.
            QCOMPARE(sim->gimbal()->bootCount(), 2);
            return;
        }
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        QVERIFY2(r.err.contains(failure.toLocal8Bit()), qPrintable(r.describe()));
        // The default is true, so a reply without an "ok" field fails the check instead of passing
        // as false.
        QCOMPARE(json.value("ok").toBool(true), false);
        QVERIFY(json.value("error").toString().contains(failure));
        // A failed flash must not leave a read-back file that could be taken for the contents of
        // the gimbal.
        QVERIFY(!QFile::exists(readBack));
    }

    // A flash killed half-way leaves the gimbal in its bootloader and the
    // device as the killed run left it; the next run ends within its bound,
    // with a result or a reason, never waiting on.
    void flashAfterAnInterruptedFlashEnds()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        // The image is much larger than in the other tests, so that "writing 20 %" is seen while
        // plenty is still left to write.
        const QByteArray image = HexFixtures::pattern(40000, 5);
        const QString hex = writeHex(image, QStringLiteral("interrupted.hex"));
        QProcess killed;
        QByteArray err;
        QVERIFY2(CliRun::startUntil(killed, {"--port", sim->serialPath(), "flash", hex}, "writing 20 %", &err),
                 err.constData());
        // On this platform kill sends SIGKILL, which the command cannot catch, so it gets no
        // chance to reset the gimbal or restore the port.
        killed.kill();
        QVERIFY(killed.waitForFinished(5000));
        // Makes sure the kill really landed in mid-flash; otherwise the second run would test an
        // ordinary flash.
        QVERIFY(sim->serial()->inBootloader());

        const Result next = CliRun::run({"--port", sim->serialPath(), "--timeout", "5000", "flash", hex}, 90000);
        // Success is not demanded, only an orderly end within the bound.
        QVERIFY2(next.code == 0 || next.code == 1 || next.code == 3, qPrintable(next.describe()));
        // A success must have written the whole image. Otherwise a reason is required: "ostra-cli:
        // " takes 11 characters, so a length above 20 leaves at least 10 for the message itself.
        if (next.code == 0)
            QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        else
            QVERIFY2(next.err.startsWith("ostra-cli: ") && next.err.trimmed().size() > 20, qPrintable(next.describe()));
    }

    // Ctrl-C half-way: the run ends at once, says what it left behind and
    // leaves the device usable; the next flash goes through.
    void interruptedFlashLeavesThePortUsable()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        const QByteArray image = HexFixtures::pattern(40000, 6);
        const QString hex = writeHex(image, QStringLiteral("ctrl-c.hex"));
        QProcess run;
        QByteArray err;
        QVERIFY2(CliRun::startUntil(run, {"--port", sim->serialPath(), "flash", hex}, "writing 20 %", &err),
                 err.constData());
        ::kill(pid_t(run.processId()), SIGINT);
        // qWaitFor keeps the event loop running, which lets QProcess notice that the child has
        // ended.
        QVERIFY(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 20000));
        // Adds what was printed after startUntil returned; the interruption message comes only
        // after the signal.
        err += run.readAllStandardError();
        // By shell convention this is 128 plus the signal number, and SIGINT is 2.
        QCOMPARE(run.exitCode(), 130);
        QVERIFY2(err.contains("interrupted; the gimbal may be left in its bootloader"), err.constData());

        // Unlike after a kill, the next run must succeed, and with the plain command: no
        // --bootloader and no longer timeout.
        const Result next = CliRun::run({"--port", sim->serialPath(), "flash", hex}, 120000);
        QVERIFY2(next.code == 0, qPrintable(next.describe()));
        QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
    }

    // The device cannot reopen with the bootloader's settings (here: its
    // name went away while the question was asked): the run says so at once.
    void reopenFailureEndsTheFlash()
    {
        const QString link = TestEnv::tempRoot() + QStringLiteral("/ttyGIMBAL");
        CliRun::SimSetup setup;
        // The simulator offers its device under this extra name, which the test can remove while
        // the device itself stays open.
        setup.tweak = [&](SimConfig &c) { c.serialLink = link; };
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const QString hex = writeHex(HexFixtures::pattern(2000, 1), QStringLiteral("reopen.hex"));
        QByteArray err;
        const Result r = CliRun::run({"--port", link, "--interactive", "flash", hex}, 90000, QByteArray(),
                                     [&](QProcess &p) {
                                         err += p.readAllStandardError();
                                         if (!err.contains("[y/N]"))
                                             return false;
                                         // The question is asked after the port was opened under
                                         // this name, so removing it now and then answering yes
                                         // makes the reopening fail, not the first opening.
                                         QFile::remove(link);
                                         p.write("y\n");
                                         return true;
                                     });
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        QVERIFY2(r.err.contains("cannot reopen " + link.toLocal8Bit() + " with the bootloader's settings"),
                 qPrintable(r.describe()));
        // The run must not end with the gimbal stranded in its bootloader.
        QVERIFY(!sim->serial()->inBootloader());
    }

    // A firmware package in a folder the user may not write (a mounted
    // medium, a shared download folder) unpacks privately and flashes.
    void packageInAFolderTheUserMayNotWrite()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run the command as another user");
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        // The command gets the resolved device path, so the other user does not have to pass
        // through a folder that may hold a link to it.
        const QString device = QFileInfo(sim->serialPath()).canonicalFilePath();
        // Lets a user other than the owner open the device for reading and writing.
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0666) == 0);
        QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/ostra-readonly-XXXXXX"));
        QVERIFY(shared.isValid());
        const QByteArray image = HexFixtures::pattern(2048, 11);
        const QString zip = shared.filePath(QStringLiteral("gimbal_fw_7.9.zip"));
        QVERIFY(ZipFixtures::writeZip(zip,
                                      {{"gimbal_fw_7.9/firmware.hex", HexFixtures::hexText({{0x08000000, image}})},
                                       {"gimbal_fw_7.9/release.txt", "Notes.\n"}}));
        // QTemporaryDir creates a folder only its owner can enter. Mode 0755 lets others enter and
        // read but not write, which is the case under test; the package gets 0644 for the same
        // reason.
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(zip).constData(), 0644) == 0);
        NobodyProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited HOME belongs to root, so the command is given one that another user can
        // reach.
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), {"--port", device, "flash", zip});
        QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitCode() == 0, err.constData());
        QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        // The folder inside the package must not appear beside it; unpacking has to happen
        // elsewhere.
        QVERIFY(!QFileInfo::exists(shared.filePath(QStringLiteral("gimbal_fw_7.9"))));
    }

    // A gimbal whose firmware does not start answers only its bootloader:
    // without a heartbeat the run points to --bootloader, which flashes it
    // without waiting for one.
    void bootloaderOnlyDeviceIsRecovered()
    {
        {
            // The braces end this simulator before the second one starts. It never answers, so the
            // run is given a short timeout and must exit with 3 and the hint.
            CliRun::SimSetup silent;
            silent.tweak = [](SimConfig &c) { c.faults.silent = true; };
            auto mute = CliRun::startSim(silent);
            QVERIFY(mute);
            // A tiny image is enough, because this run gives up before it writes anything.
            const QString hex = writeHex(HexFixtures::pattern(64, 7), QStringLiteral("mute.hex"));
            const Result plain = CliRun::run({"--port", mute->serialPath(), "--timeout", "2000", "flash", hex});
            QVERIFY2(plain.code == 3 && plain.err.contains("flash it through its bootloader with --bootloader"),
                     qPrintable(plain.describe()));
        }
        CliRun::SimSetup setup;
        // Here the gimbal begins in its bootloader, so no firmware is running that could send a
        // heartbeat first.
        setup.tweak = [](SimConfig &c) { c.startInBootloader = true; };
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const QByteArray image = HexFixtures::pattern(2048, 7);
        const QString hex = writeHex(image, QStringLiteral("recover.hex"));
        const Result r = CliRun::run({"--port", sim->serialPath(), "--bootloader", "--json", "flash", hex}, 120000);
        QVERIFY2(r.code == 0, qPrintable(r.describe()));
        QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
        // The version comes from the running firmware, so this also shows that the gimbal started
        // and answered after the flash.
        QCOMPARE(QJsonDocument::fromJson(r.out.trimmed()).object().value("firmware").toString(),
                 QStringLiteral("7.8.1 - Official"));
    }
};

QTEST_MAIN(CliFlashTest)
#include "tst_cli_flash.moc"
