// The upgrade flow without a screen: the application's serial link, session
// and flasher wired as at start-up, the virtual gimbal on a pseudo-terminal
// as the peer. The gimbal re-plugged while the upgrade page is shown (on the
// same device, or as a new one) is found and flashed; files that cannot be
// flashed are refused before the gimbal hears a thing; a failed flash can be
// started again and then succeeds.
#include "app/Wiring.h"
#include "core/SharedState.h"
#include "firmware/UpgradeController.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "session/Gimbal.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/HexFixtures.h"
#include "support/ResetLineWitness.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr quint32 kFlash = 0x08000000;

SimConfig simConfig(const QString &link)
{
    SimConfig c;
    GimbalModel::find(QStringLiteral("wren-u"), &c.model);
    c.serial = true;
    c.registerExtraPort = true;
    c.serialLink = link;
    c.timing.heartbeatMs = 200;
    c.timing.paramPaceMs = 1;
    return c;
}

// The application's backend rows that an upgrade uses.
struct Tool
{
    GimbalSession session;
    SerialLink serial;
    BootloaderFlasher flasher;
    UpgradeController flow{&flasher, &serial, &session};
    QStringList states;

    Tool()
    {
        // The connection flag is process-wide; each case starts unconnected.
        SharedState::systemConnectedFlag() = false;
        Wiring::serialLinkToFlasher(&serial, &flasher);
        Wiring::serialLinkToSession(&serial, &session);
        serial.setAutoConnectInterval(1500);
        serial.setLineSequenceStep(60);
        flasher.setSyncInterval(150);
        flow.setSyncTimeoutMs(3000);
        flow.setHeartbeatWaitMs(15000);
        flow.setSearchTimeoutMs(30000);
        QObject::connect(&flow, &UpgradeController::stateChanged, [this] {
            if (states.isEmpty() || states.last() != flow.stateName())
                states << flow.stateName();
        });
    }

    // Found by the ordinary search, as at start-up, then the upgrade page's settings.
    bool connectAndOpenPage()
    {
        serial.start_auto_connect();
        if (!QTest::qWaitFor([&] { return session.isSystemConnected() && serial.get_serial_status(); }, 20000))
            return false;
        serial.change_parity_4_upgrade();
        return serial.isUpgradeMode();
    }

    bool waitForEnd(int ms)
    {
        return QTest::qWaitFor(
            [&] {
                const auto s = flow.state();
                return s == UpgradeController::Done || s == UpgradeController::Failed
                    || s == UpgradeController::Refused;
            },
            ms);
    }
};

QString writeHex(const QString &name, const QByteArray &image)
{
    return HexFixtures::writeFile(name, HexFixtures::hexText({{kFlash, image}}));
}

} // namespace

class UpgradeControllerTest : public QObject
{
    Q_OBJECT
private slots:
    void replugDuringThePageIsFoundAndFlashed_data()
    {
        QTest::addColumn<bool>("sameDevice");
        QTest::newRow("restarted on the same device") << true;
        QTest::newRow("back as a new device") << false;
    }

    void replugDuringThePageIsFoundAndFlashed()
    {
        QFETCH(bool, sameDevice);
        const QString link = TestEnv::tempRoot() + "/ttyGIMBAL";
        auto sim = std::make_unique<GimbalSimulator>();
        QString error;
        QVERIFY2(sim->start(simConfig(link), &error), qPrintable(error));
        Tool tool;
        QVERIFY(tool.connectAndOpenPage());

        const QByteArray image = HexFixtures::pattern(12 * 1024 + 40, 3);
        QVERIFY(tool.flow.choose(QUrl::fromLocalFile(writeHex("replug.hex", image)).toString()));
        QCOMPARE(tool.flow.state(), UpgradeController::Ready);
        QVERIFY(tool.flow.canStart());

        // Unplugged: the link loses its device.
        sim->stop();
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!tool.serial.get_serial_status(), 5000);
        // Plugged in again: the gimbal starts afresh.
        sim = std::make_unique<GimbalSimulator>();
        QVERIFY2(sim->start(simConfig(sameDevice ? link : QString()), &error), qPrintable(error));
        sim->serial()->bootloader().fillFlash(char(0x5A));
        QCOMPARE(QFileInfo(sim->serialPath()) == QFileInfo(link), sameDevice);

        tool.states.clear();
        tool.flow.start();
        QCOMPARE(tool.flow.stateName(), QStringLiteral("searching"));
        QVERIFY(tool.flow.busy());
        QVERIFY2(tool.waitForEnd(45000), qPrintable(tool.states.join(' ')));
        QVERIFY2(tool.flow.state() == UpgradeController::Done,
                 qPrintable(tool.flow.message() + " | " + tool.states.join(' ')));
        QCOMPARE(tool.flow.message(), QStringLiteral("Upgraded successfully"));
        QCOMPARE(tool.flow.progress(), 100);
        QCOMPARE(tool.flow.verifyProgress(), 100);
        QCOMPARE(sim->serial()->bootloader().flashAt(kFlash, image.size()), image);
        // Found, flashed, restarted: every step in its order, and the gimbal back.
        QVERIFY2(tool.states.mid(0, 3) == (QStringList{"searching", "entering", "syncing"}),
                 qPrintable(tool.states.join(' ')));
        QVERIFY(tool.states.contains("writing"));
        QVERIFY(tool.states.indexOf("restarting") > tool.states.indexOf("verifying"));
        QCOMPARE(tool.states.last(), QStringLiteral("done"));
        QVERIFY(!sim->serial()->inBootloader());
        QVERIFY(!tool.serial.isUpgradeMode());
        QCOMPARE(tool.serial.currentPortName(), TestEnv::portNameOf(sim->serialPath()));
        QTRY_VERIFY_WITH_TIMEOUT(tool.session.isSystemConnected(), 10000);
        sim->stop();
    }

    void unusableFilesAreRefusedBeforeAnyByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("larger than any flash")
            << HexFixtures::hexText({{kFlash, HexFixtures::pattern(2 * 1024 * 1024 + 256, 5)}}) << "2048 KiB";
        QTest::newRow("bad checksum") << QByteArray(
            ":020000040800F2\n:10000000000102030405060708090A0B0C0D0E0F00\n:00000001FF\n")
                                      << "line 2";
        QTest::newRow("no data") << QByteArray(":00000001FF\n") << "holds no data";
    }

    void unusableFilesAreRefusedBeforeAnyByte()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        GimbalSimulator sim;
        QString error;
        QVERIFY2(sim.start(simConfig(QString()), &error), qPrintable(error));
        Tool tool;
        QVERIFY(tool.connectAndOpenPage());
        const int linesBefore = sim.log().lines().size();
        QSignalSpy written(&tool.flasher, &BootloaderFlasher::updateFW_write_to_comport_ready);
        QSignalSpy lines(&tool.serial, &SerialLink::lineSequenceDone);

        const QString path = HexFixtures::writeFile(
            QString("refused-%1.hex").arg(QTest::currentDataTag()).replace(' ', '_'), text);
        QVERIFY(tool.flow.choose(QUrl::fromLocalFile(path).toString()));
        QCOMPARE(tool.flow.state(), UpgradeController::Refused);
        QVERIFY2(tool.flow.message().startsWith("Cannot upgrade: ") && tool.flow.message().contains(reason),
                 qPrintable(tool.flow.message()));
        QVERIFY(!tool.flow.canStart());
        tool.flow.start(); // refused: nothing starts
        QCOMPARE(tool.flow.state(), UpgradeController::Refused);
        QVERIFY(!tool.flow.busy());
        QVERIFY(!tool.serial.isLineSequenceRunning());
        QVERIFY(written.isEmpty());

        // Witnesses instead of a wait. A started flow drives the entry lines
        // first and sends its first byte in the call that ends them; asked
        // for lines while its own run, the link finishes that run instead of
        // starting ours. So once our run ends, whatever a started flow would
        // have sent has been sent.
        tool.serial.send_updateFW_rst_cmd();
        QVERIFY(tool.serial.isLineSequenceRunning());
        QTRY_COMPARE_WITH_TIMEOUT(lines.count(), 1, TestEnv::kSettleMs);
        QVERIFY(written.isEmpty());
        QCOMPARE(tool.flow.state(), UpgradeController::Refused);
        // And the gimbal has read everything sent before a request it answers.
        tool.serial.change_parity_4_normal();
        tool.session.requestParamByPID(QStringLiteral("GYRO_LPF"));
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().lines().mid(linesBefore).filter("id=GYRO_LPF").size() == 1,
                                 TestEnv::kSettleMs);
        QVERIFY(written.isEmpty());
        QVERIFY(!sim.serial()->inBootloader());
        QVERIFY(sim.serial()->bootloader().erasedUnits().isEmpty());
        for (const QString &line : sim.log().lines().mid(linesBefore))
            QVERIFY2(!line.contains("bootloader", Qt::CaseInsensitive), qPrintable(line));
        tool.serial.change_parity_4_upgrade(); // back to the upgrade page's settings

        // A good file afterwards is taken.
        QVERIFY(tool.flow.choose(writeHex("good.hex", HexFixtures::pattern(1024, 9))));
        QCOMPARE(tool.flow.state(), UpgradeController::Ready);
        QVERIFY(tool.flow.canStart());
        // Other kinds are not the flasher's (the camera module may take them).
        QVERIFY(!tool.flow.choose(HexFixtures::writeFile("camera.bin", "abc")));
        QCOMPARE(tool.flow.state(), UpgradeController::Ready);
        sim.stop();
    }

    void failedFlashCanBeStartedAgain()
    {
        GimbalSimulator sim;
        QString error;
        QVERIFY2(sim.start(simConfig(QString()), &error), qPrintable(error));
        Tool tool;
        QVERIFY(tool.connectAndOpenPage());
        sim.serial()->bootloader().fillFlash(char(0x11));
        const QByteArray image = HexFixtures::pattern(6 * 1024, 21);
        QVERIFY(tool.flow.choose(writeHex("retry.hex", image)));

        sim.serial()->setBootloaderNack(BootloaderEmulator::NackWriteData);
        QSignalSpy finished(&tool.flow, &UpgradeController::finished);
        tool.flow.start();
        QVERIFY2(tool.waitForEnd(40000), qPrintable(tool.states.join(' ')));
        QCOMPARE(tool.flow.state(), UpgradeController::Failed);
        QVERIFY2(tool.flow.message().startsWith("Upgrade failed: "), qPrintable(tool.flow.message()));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!tool.flow.busy());
        QVERIFY(tool.flow.canStart());
        // The gimbal sits in its bootloader, already synchronised.
        QVERIFY(sim.serial()->inBootloader());

        sim.serial()->setBootloaderNack(BootloaderEmulator::NoFault);
        tool.states.clear();
        tool.flow.start();
        QVERIFY2(tool.waitForEnd(40000), qPrintable(tool.states.join(' ')));
        QVERIFY2(tool.flow.state() == UpgradeController::Done, qPrintable(tool.flow.message()));
        QCOMPARE(sim.serial()->bootloader().flashAt(kFlash, image.size()), image);
        QCOMPARE(tool.states.first(), QStringLiteral("entering"));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QVERIFY(!sim.serial()->inBootloader());
        sim.stop();
    }

    // The synchronisation byte goes out only once the reset lines have
    // ended; the models that need them get them again before each attempt.
    void synchronisesOnlyAfterTheLines_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("linesEachAttempt");
        QTest::newRow("lines once") << "wren-u" << false;
        QTest::newRow("lines before every attempt (model 12)") << "lapwing" << true;
    }
    void synchronisesOnlyAfterTheLines()
    {
        QFETCH(QString, model);
        QFETCH(bool, linesEachAttempt);
        SimConfig config = simConfig(QString());
        QVERIFY(GimbalModel::find(model, &config.model));
        // The first byte is lost: a second attempt has to follow.
        config.faults.bootloader.lostSyncs = 1;
        GimbalSimulator sim;
        QString error;
        QVERIFY2(sim.start(config, &error), qPrintable(error));
        Tool tool;
        QVERIFY(tool.connectAndOpenPage());
        const QByteArray image = HexFixtures::pattern(1500, 8);
        QVERIFY(tool.flow.choose(writeHex("lines.hex", image)));
        ResetLineWitness witness(sim.serial());
        tool.flow.start();
        QVERIFY2(tool.waitForEnd(30000), qPrintable(tool.states.join(' ')));
        QVERIFY2(tool.flow.state() == UpgradeController::Done, qPrintable(tool.flow.message()));
        QCOMPARE(sim.serial()->bootloader().flashAt(kFlash, image.size()), image);
        QString why;
        QVERIFY2(witness.followsTheLines(linesEachAttempt, &why), qPrintable(why));
        sim.stop();
    }

    // A bootloader that never answers: each attempt drives the lines again,
    // and after the last one the flow ends with what to do.
    void silentBootloaderEndsAfterItsAttempts()
    {
        GimbalSimulator sim;
        QString error;
        QVERIFY2(sim.start(simConfig(QString()), &error), qPrintable(error));
        Tool tool;
        QVERIFY(tool.connectAndOpenPage());
        QVERIFY(tool.flow.choose(writeHex("silent.hex", HexFixtures::pattern(2048, 4))));
        tool.flow.setSyncTimeoutMs(600);
        tool.flow.setSyncAttempts(2);
        sim.serial()->bootloader().setSilentAfterWrites(0);
        QSignalSpy lines(&tool.serial, &SerialLink::lineSequenceDone);
        tool.states.clear();
        tool.flow.start();
        QVERIFY2(tool.waitForEnd(20000), qPrintable(tool.states.join(' ')));
        sim.serial()->bootloader().setSilentAfterWrites(-1);
        QCOMPARE(tool.flow.state(), UpgradeController::Failed);
        QVERIFY2(tool.flow.message().contains("did not answer after 2 attempts"), qPrintable(tool.flow.message()));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(tool.states == (QStringList{"entering", "syncing", "entering", "syncing", "failed"}),
                 qPrintable(tool.states.join(' ')));
        QVERIFY(tool.flow.canStart());
        sim.stop();
    }
};

QTEST_GUILESS_MAIN(UpgradeControllerTest)
#include "tst_upgradecontroller.moc"
