// The camera-module upgrade flow without a screen: the application's serial
// link, session and module updater wired as at start-up, the virtual gimbal
// with its camera module on a pseudo-terminal as the peer, and its receive
// log as the witness of what reached the gimbal's bus.
#include "app/Wiring.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "firmware/ModuleUpgradeController.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Upper bound in milliseconds for one wait on the simulator. The waits poll and return as soon as
// their condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 20000;
// The updater's heartbeat interval in these tests. It is also the tick for the checks that the bus
// stays quiet, so a wait of several ticks would catch a heartbeat that is still running.
constexpr int kOwnHeartbeatMs = 100;

// One complete rig per test row, so no link state or log lines carry over. Order matters: flow
// takes pointers to updater, serial and session, so it is declared last, built after them and
// destroyed before them.
struct Tool
{
    GimbalSimulator sim;
    GimbalSession session;
    SerialLink serial;
    ModuleFirmwareUpdater updater;
    ModuleUpgradeController flow{&updater, &serial, &session};

    // Brings the rig to the point where an upgrade could begin and returns false if any stage
    // fails. With cameraRunning false the camera is configured but stopped again before the link
    // opens, so the gimbal connects normally and only the module is absent.
    bool start(const QString &model, bool cameraRunning = true)
    {
        SimConfig config;
        GimbalModel::find(model, &config.model);
        config.serial = true;
        config.camera = true;
        config.cameraSystemId = 1;
        config.timing.heartbeatMs = 200;
        config.timing.rebootMs = 300;
        config.timing.paramPaceMs = 1;
        QString error;
        if (!sim.start(config, &error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        if (!cameraRunning)
            sim.camera()->stop();
        Wiring::serialLinkToSession(&serial, &session);
        Wiring::serialLinkToModuleUpdater(&serial, &updater);
        Wiring::moduleUpdaterToSession(&session, &updater);
        updater.setHeartbeatInterval(kOwnHeartbeatMs);
        // Far shorter than the 80000 ms that waitForEnd() allows, so a gimbal that falls silent
        // ends in Failed rather than in a test timeout.
        updater.setNoProgressTimeout(3000);
        serial.set_portname(sim.serialPath());
        serial.openSerialPort(false);
        if (!QTest::qWaitFor([&] { return session.isSystemConnected(); }, kWait))
            return false;
        // As the upgrade page holds the port.
        serial.change_parity_4_upgrade();
        return serial.get_serial_status();
    }

    // What the module updater put on the gimbal's bus, as the gimbal logged
    // it. It shares the session's identity; its heartbeat is an onboard
    // controller's (type 18), the session's a ground station's.
    QStringList updaterLines(const QString &name = QString())
    {
        QStringList out;
        for (const QString &line : sim.log().lines()) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Field 3 is the sender, field 4 the message and field 5 its first value. The size
            // check comes first because at() must not be given an index past the end.
            if (f.size() < 6 || f.at(3) != QLatin1String("240/250"))
                continue;
            const bool ours = (f.at(4) == QLatin1String("HEARTBEAT(0)") && f.at(5) == QLatin1String("type=18"))
                || f.at(4) == QLatin1String("FILE_TRANSFER_PROTOCOL(110)")
                || f.at(4) == QLatin1String("SERIAL_CONTROL(126)")
                || (f.at(4) == QLatin1String("COMMAND_LONG(76)") && f.at(5) == QLatin1String("command=246"));
            // The name is matched as a prefix, so "HEARTBEAT" finds "HEARTBEAT(0)"; an empty name
            // keeps all the updater's lines.
            if (ours && (name.isEmpty() || f.at(4).startsWith(name)))
                out << line;
        }
        return out;
    }

    // True means the flow ended, not that it succeeded, so callers check the state afterwards.
    // Refused does not count as an end here and would run into the timeout.
    bool waitForEnd(int ms = 4 * kWait)
    {
        return QTest::qWaitFor(
            [&] {
                return flow.state() == ModuleUpgradeController::Done || flow.state() == ModuleUpgradeController::Failed;
            },
            ms);
    }
};

QString writeBin(const QString &name, const QByteArray &content)
{
    return HexFixtures::writeFile(name, content);
}

} // namespace

class ModuleUpgradeControllerTest : public QObject
{
    Q_OBJECT
private slots:
    // The whole image reaches the module; the updater's own heartbeat is on
    // the bus only while the transfer runs, framed as the gimbal frames.
    void imageArrivesAndTheOutcomeWaitsForTheUser_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("version1");
        QTest::newRow("MAVLink 2 gimbal") << "wren-u" << false;
        QTest::newRow("MAVLink 1 gimbal") << "dunlin" << true;
    }
    void imageArrivesAndTheOutcomeWaitsForTheUser()
    {
        QFETCH(QString, model);
        QFETCH(bool, version1);
        Tool tool;
        QVERIFY(tool.start(model));
        QCOMPARE(tool.session.isMavlinkV1Protocol(), version1);
        // The module must be known to be present before the silence check below, otherwise an
        // empty log could simply mean that nothing had started yet.
        QTRY_VERIFY_WITH_TIMEOUT(tool.flow.modulePresent() && tool.updater.isHeartbeatSeen(), kWait);
        QVERIFY(TestEnv::waitTicks(kOwnHeartbeatMs, 3));
        QVERIFY2(tool.updaterLines().isEmpty(), qPrintable(tool.updaterLines().join('\n')));

        // 5 * 220 + 17 is 1117 bytes, not a multiple of 220, so a short tail has to arrive as well
        // for the byte comparison to hold.
        const QByteArray image = HexFixtures::pattern(5 * 220 + 17, 41);
        // The file exists but has the wrong suffix, so choose() itself returns false. The next
        // line passes a file URL; other tests pass a plain path, and both forms are accepted.
        QVERIFY(!tool.flow.choose(writeBin("camera.hex", "x")));
        QVERIFY(tool.flow.choose(QUrl::fromLocalFile(writeBin("camera.bin", image)).toString()));
        QCOMPARE(tool.flow.state(), ModuleUpgradeController::Ready);
        QVERIFY(tool.flow.canStart());
        // The spy is connected before start() because finished can be emitted inside that call, as
        // the "no module answers" row shows.
        QSignalSpy finished(&tool.flow, &ModuleUpgradeController::finished);
        QVector<int> progress;
        connect(&tool.flow, &ModuleUpgradeController::progressChanged, [&] { progress << tool.flow.progress(); });

        tool.flow.start();
        QVERIFY(tool.flow.busy());
        QVERIFY(!tool.serial.isUpgradeMode());
        QVERIFY(tool.waitForEnd());
        QCOMPARE(tool.flow.state(), ModuleUpgradeController::Done);
        QCOMPARE(tool.flow.message(), QStringLiteral("Camera module upgraded successfully"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(tool.flow.progress(), 100);
        // Repeated values are allowed, but progress must not step backwards.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        // The flow can report Done before the camera has marked its transfer complete, so this is
        // polled before the bytes are compared.
        QTRY_VERIFY_WITH_TIMEOUT(tool.sim.camera()->transferComplete(), kWait);
        QCOMPARE(tool.sim.camera()->receivedFile(), image);

        const QStringList beats = tool.updaterLines(QStringLiteral("HEARTBEAT"));
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!beats.isEmpty());
        for (const QString &beat : beats)
            QVERIFY2(beat.contains(version1 ? QLatin1String(" v1 ") : QLatin1String(" v2 ")), qPrintable(beat));
        // Frames sent before the outcome may still be on the wire: the gimbal
        // answering a request sent after them has read them all.
        const int before = tool.sim.log().lines().size();
        tool.session.requestParamByPID(QStringLiteral("GYRO_LPF"));
        QTRY_VERIFY_WITH_TIMEOUT(tool.sim.log().lines().mid(before).filter("id=GYRO_LPF").size() == 1, kWait);
        const int logged = tool.updaterLines().size();
        QVERIFY(TestEnv::waitTicks(kOwnHeartbeatMs, 4));
        QCOMPARE(tool.updaterLines().size(), logged);

        // The outcome stays until the user leaves it; the image stays chosen.
        QVERIFY(tool.flow.hasOutcome());
        tool.flow.dismiss();
        QCOMPARE(tool.flow.state(), ModuleUpgradeController::Ready);
        QVERIFY(!tool.flow.hasOutcome());
    }

    // Nothing reaches the gimbal's bus for a file that cannot be sent, nor
    // when no module answers; the reason is said at once.
    void refusedBeforeAnyByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty file") << "empty"
                                    << "is empty";
        QTest::newRow("missing file") << "missing"
                                      << "does not exist";
        QTest::newRow("a folder") << "folder"
                                  << "is not a file";
        QTest::newRow("too large for the chunk count") << "large"
                                                       << "too large";
        QTest::newRow("no module answers") << "no module"
                                           << "No camera module answers";
    }
    void refusedBeforeAnyByte()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Tool tool;
        QVERIFY(tool.start(QStringLiteral("wren-u"), kind != QLatin1String("no module")));
        // Built by hand because the missing file and the folder do not go through writeBin(). The
        // other rows need writeBin() to place its file at this same path.
        const QString path = TestEnv::tempRoot() + "/refused-" + QString(kind).replace(' ', '-') + ".bin";
        if (kind == QLatin1String("empty") || kind == QLatin1String("no module")) {
            writeBin(QFileInfo(path).fileName(), kind == QLatin1String("empty") ? QByteArray() : QByteArray(500, 'c'));
        } else if (kind == QLatin1String("folder")) {
            // The folder's name ends in .bin, so it passes the suffix check and is refused for
            // being a folder.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("large")) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One byte more than the largest image that fits the chunk count. The cast makes the
            // product 64-bit, and resize() sets the length without writing the content from here.
            QVERIFY(big.resize(qint64(ModuleImageFile::kMaxChunks) * ModuleImageFile::kChunkSize + 1));
        }
        // With the module known to answer, a refusal can only be due to the file. The "no module"
        // row skips this wait, since no heartbeat would come.
        if (kind != QLatin1String("no module"))
            QTRY_VERIFY_WITH_TIMEOUT(tool.updater.isHeartbeatSeen(), kWait);

        QSignalSpy finished(&tool.flow, &ModuleUpgradeController::finished);
        // choose() returns true even for these files; the problem shows as the Refused state and
        // its message, not as the return value.
        QVERIFY(tool.flow.choose(QUrl::fromLocalFile(path).toString()));
        tool.flow.start();
        if (kind == QLatin1String("no module")) {
            // Here the file is a valid 500 bytes, so start() goes ahead and fails at once,
            // emitting finished. A refused file never becomes an attempt, so it emits nothing.
            QCOMPARE(tool.flow.state(), ModuleUpgradeController::Failed);
            QCOMPARE(finished.count(), 1);
        } else {
            QCOMPARE(tool.flow.state(), ModuleUpgradeController::Refused);
            QVERIFY(!tool.flow.canStart());
            QVERIFY(finished.isEmpty());
        }
        QVERIFY2(tool.flow.message().contains(reason), qPrintable(tool.flow.message()));
        QVERIFY(!tool.updater.isTransferRunning());
        QVERIFY(TestEnv::waitTicks(kOwnHeartbeatMs, 4));
        QVERIFY2(tool.updaterLines().isEmpty(), qPrintable(tool.updaterLines().join('\n')));
        QVERIFY(!tool.sim.camera()->inBootloader());
    }

    // A transfer that ends half-way says why and at what point; the same
    // image then goes through once the fault is gone.
    void failedTransferSaysWhyAndCanBeStartedAgain_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the gimbal stops answering mid-transfer") << "silent"
                                                                 << "stopped answering";
        QTest::newRow("the module refuses the image") << "refuse"
                                                      << "refused the image";
    }
    void failedTransferSaysWhyAndCanBeStartedAgain()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Tool tool;
        QVERIFY(tool.start(QStringLiteral("wren-u")));
        QTRY_VERIFY_WITH_TIMEOUT(tool.updater.isHeartbeatSeen(), kWait);
        // 40 * 220 is 8800 bytes, so a quarter is 2200 and plenty is left to send when the gimbal
        // goes silent.
        const QByteArray image = HexFixtures::pattern(40 * 220, 43);
        QVERIFY(tool.flow.choose(writeBin("midway.bin", image)));
        FaultPlan plan;
        plan.refuseWrites = fault == QLatin1String("refuse");
        tool.sim.setFaultPlan(plan);
        if (fault == QLatin1String("silent")) {
            // Silent once a quarter of the image is through.
            connect(&tool.flow, &ModuleUpgradeController::progressChanged, &tool.sim, [&] {
                // The second condition makes the switch happen once, although progress keeps
                // passing 25 in later signals.
                if (tool.flow.progress() >= 25 && !tool.sim.config().faults.silent)
                    tool.sim.setSilent(true);
            });
        }
        tool.flow.start();
        QVERIFY(tool.waitForEnd());
        QCOMPARE(tool.flow.state(), ModuleUpgradeController::Failed);
        QVERIFY2(tool.flow.message().contains(reason), qPrintable(tool.flow.message()));
        QVERIFY(tool.flow.message().contains("CAM UPGRADE"));
        if (fault == QLatin1String("silent")) {
            // Progress keeps its value after the failure, so the percentage in the message can be
            // compared with it.
            QVERIFY2(tool.flow.message().contains(QStringLiteral("at %1 %").arg(tool.flow.progress())),
                     qPrintable(tool.flow.message()));
            QVERIFY(tool.flow.progress() >= 25 && tool.flow.progress() < 100);
        }
        QVERIFY(!tool.updater.isTransferRunning());
        QVERIFY(!tool.updater.isHeartbeatRunning());
        QVERIFY(!tool.sim.camera()->transferComplete());

        // Must come before the second start, or the callback would silence the gimbal again at 25
        // %. In the "refuse" row nothing is connected and the call has no effect.
        disconnect(&tool.flow, &ModuleUpgradeController::progressChanged, &tool.sim, nullptr);
        tool.sim.setFaultPlan(FaultPlan());
        QTRY_VERIFY_WITH_TIMEOUT(tool.updater.isHeartbeatSeen(), kWait);
        // The retry needs neither dismiss() nor another choose(): the flow can start straight from
        // Failed with the same image.
        QVERIFY(tool.flow.canStart());
        tool.flow.start();
        QVERIFY(tool.waitForEnd());
        QCOMPARE(tool.flow.state(), ModuleUpgradeController::Done);
        QTRY_VERIFY_WITH_TIMEOUT(tool.sim.camera()->transferComplete(), kWait);
        QCOMPARE(tool.sim.camera()->receivedFile(), image);
    }
};

// Supplies main() with an application object, which the event-driven waits need. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ModuleUpgradeControllerTest)
#include "tst_moduleupgradecontroller.moc"
