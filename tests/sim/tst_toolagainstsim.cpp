// The application, started afresh for each case, against the virtual
// gimbal: found by the ordinary serial scan through the extra-ports setting,
// or over UDP; connection declared, all 90 parameters read, a checked write
// confirmed, telemetry in the gimbal model, and the connection declared lost when
// the gimbal goes silent.

#include "SimFixture.h"

#include "links/WifiLink.h"
#include "links/SerialLink.h"
#include "firmware/BootloaderFlasher.h"
#include "session/GimbalSession.h"
#include "sim/ParameterSet.h"
#include "support/DesktopRun.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>

using namespace simtest;

namespace {

// One start of the application; `body` runs once it is up, its failures
// counted against the current test function.
void runApplication(DesktopRun &app, const std::function<void()> &body)
{
    static char name[] = "tst_toolagainstsim";
    static char *argv[] = {name, nullptr};
    static int argc = 1;
    app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        body();
        return QTest::currentTestFailed() ? 1 : 0;
    });
    QVERIFY2(app.exitCode() == 0, "the application did not end cleanly");
}

// An Intel HEX text of image at address (16-byte data records, one extended linear address).
QByteArray intelHex(const QByteArray &image, quint32 address)
{
    auto record = [](quint8 type, quint16 offset, const QByteArray &data) {
        QByteArray bytes;
        bytes.append(char(data.size()))
            .append(char(offset >> 8))
            .append(char(offset & 0xFF))
            .append(char(type))
            .append(data);
        quint8 sum = 0;
        for (char b : bytes)
            sum = quint8(sum + quint8(b));
        bytes.append(char(quint8(0x100 - sum)));
        return ":" + bytes.toHex().toUpper() + "\n";
    };
    QByteArray out = record(4, 0, QByteArray::fromHex(QByteArray::number(address >> 16, 16).rightJustified(4, '0')));
    for (int at = 0; at < image.size(); at += 16)
        out += record(0, quint16((address & 0xFFFF) + quint32(at)), image.mid(at, 16));
    return out + record(1, 0, QByteArray());
}

// A parameter's value as the gimbal reported it; NaN before that.
double reported(const GimbalSession &session, const char *name)
{
    const GimbalParameter *p = session.gimbal()->param(QLatin1String(name));
    return p && p->known() ? double(p->raw()) : qQNaN();
}

} // namespace

class TestToolAgainstSim : public QObject
{
    Q_OBJECT
private slots:
    void session_data();
    void session();
    void firmwareUpgradeAndReconnect();
};

void TestToolAgainstSim::session_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("unplug"); // lost by a vanished device instead of silence
    QTest::newRow("serial scan, WREN U") << "serial"
                                         << "wren-u" << false;
    QTest::newRow("serial scan, MAVLink 1 Dunlin") << "serial"
                                                   << "dunlin" << false;
    QTest::newRow("serial scan, fixed-addressing LAPWING") << "serial"
                                                           << "lapwing" << false;
    QTest::newRow("serial scan, device unplugged") << "serial"
                                                   << "gannet" << true;
    QTest::newRow("udp, SKUA") << "udp"
                               << "skua" << false;
}

void TestToolAgainstSim::session()
{
    QFETCH(QString, transport);
    QFETCH(QString, model);
    QFETCH(bool, unplug);
    const bool serialCase = transport == "serial";

    DesktopRun app;
    SimConfig &c = app.gimbal;
    c = fastConfig(model);
    c.timing.heartbeatMs = 250;
    c.echoLog = qEnvironmentVariableIsSet("SIM_ECHO");
    app.link = serialCase ? DesktopRun::Link::Serial : DesktopRun::Link::Udp;
    app.autoConnectIntervalMs = 1500;
    std::unique_ptr<QSignalSpy> connected, received;
    app.prepare = [&] {
        GimbalSession::Timings t = app.session()->timings();
        t.connectionTimeoutMs = 3000;
        app.session()->setTimings(t);
        connected = std::make_unique<QSignalSpy>(app.session(), &GimbalSession::isSystemConnectedChanged);
        received = std::make_unique<QSignalSpy>(app.session(), &GimbalSession::paramReceive);
        return true;
    };
    runApplication(app, [&] {
        GimbalSession &session = *app.session();
        SerialLink &serial = *app.serial();
        GimbalSimulator &sim = *app.sim();
        // The ordinary scan over the system's ports and the extra ports (once
        // more, in case the scene has not started it yet); UDP was pointed at
        // the gimbal before the run began.
        if (serialCase)
            serial.start_auto_connect();
        auto declared = [&connected](bool state) {
            for (const auto &args : *connected)
                if (args.at(0).toBool() == state)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(declared(true), 15000);
        const QString gimbalLink = serialCase ? "serial" : "wifi";
        QCOMPARE(session.gimbalLink(), gimbalLink);
        QCOMPARE(serial.carriesGimbal(), serialCase);
        QCOMPARE(app.find<WifiLink>()->gimbalLink(), gimbalLink);
        QCOMPARE(session.isMavlinkV1Protocol(), c.model.version1);
        QCOMPARE(session.gimbal()->modelCode(), int(c.model.systemId));
        if (serialCase)
            QCOMPARE(serial.get_connected_portname(), TestEnv::portNameOf(sim.serialPath()));

        // All 90 parameters, with the gimbal's values.
        QTRY_VERIFY_WITH_TIMEOUT(session.paramsReadyToSet(), 10000);
        QSet<int> indexes;
        for (const auto &args : *received)
            indexes.insert(args.at(0).toInt());
        QCOMPARE(indexes.size(), ParameterSet::Count);
        QCOMPARE(session.paramCount(), ParameterSet::Count);
        for (int i = 0; i < ParameterSet::Count; ++i)
            QCOMPARE(session.paramValue(i), int(sim.gimbal()->parameters().value(i)));
        QCOMPARE(reported(session, "VERSION_X"), double(c.model.firmwareX));
        QCOMPARE(reported(session, "SERIAL_NUMBER"), double(c.model.serialCode));
        QCOMPARE(session.gimbal()->baseMode(), int(c.model.baseMode));

        // A checked write: sent, read back, confirmed.
        QSignalSpy writes(&session, &GimbalSession::writeParamStatusChanged);
        session.sendDataToBoard(QStringLiteral("PITCH_P"), 47.0f, true);
        QTRY_VERIFY_WITH_TIMEOUT(!writes.isEmpty() && writes.last().at(0).toBool(), 5000);
        QCOMPARE(writes.last().at(1).toString(), QString("PITCH_P"));
        QCOMPARE(sim.gimbal()->parameters().value(2), 47.0f);

        // Each mode set from the tool reads back as itself (1 lock, 2 follow, 3 mapping).
        // Version 1 has no mapping and sends the control register (bit 0 motors, bit 2 follow).
        const QList<QPair<int, int>> modes = c.model.version1 ? QList<QPair<int, int>>{{5, 2}, {1, 1}}
                                                              : QList<QPair<int, int>>{{2, 2}, {3, 3}, {1, 1}};
        for (const auto &mode : modes) {
            session.systemMode(mode.first);
            QTRY_COMPARE_WITH_TIMEOUT(sim.gimbal()->controlMode(), mode.second, 3000);
            QTRY_COMPARE_WITH_TIMEOUT(session.gimbal()->mode()->mode(), mode.second, 3000);
        }

        // Telemetry from the seven requested streams lands in the gimbal model.
        Gimbal *g = session.gimbal();
        QTRY_VERIFY_WITH_TIMEOUT(g->status()->known() && g->mode()->known() && g->attitude()->known()
                                     && g->imu()->known() && g->battery()->known()
                                     && g->debug()->values().value(0).isValid(),
                                 5000);
        if (!c.model.version1)
            QTRY_VERIFY_WITH_TIMEOUT(g->encoders()->known(), 5000);
        QVERIFY(g->status()->motorsOn());
        QVERIFY(qAbs(g->battery()->raw() - 16400) < 1000);

        // Silence: declared lost by the connection checker; a vanished device by the link.
        connected->clear();
        QSignalSpy linkDown(&serial, &SerialLink::isSocketConnectedChanged);
        if (unplug)
            sim.closeTransports();
        else
            sim.setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(declared(false), 8000);
        QCOMPARE(session.gimbalLink(), QString());
        QVERIFY(!serial.carriesGimbal());
        QVERIFY(!session.isSystemConnected());
        if (unplug)
            QVERIFY(!linkDown.isEmpty() && !linkDown.first().at(0).toBool()); // reported by the link itself
    });
}

void TestToolAgainstSim::firmwareUpgradeAndReconnect()
{
    DesktopRun app;
    app.gimbal = fastConfig("wren-u");
    app.gimbal.timing.heartbeatMs = 250;
    app.autoConnectIntervalMs = 1500;
    std::unique_ptr<QSignalSpy> connected;
    app.prepare = [&] {
        app.serial()->setLineSequenceStep(20);
        connected = std::make_unique<QSignalSpy>(app.session(), &GimbalSession::isSystemConnectedChanged);
        return app.find<BootloaderFlasher>() != nullptr;
    };
    runApplication(app, [&] {
        GimbalSession &session = *app.session();
        SerialLink &serial = *app.serial();
        BootloaderFlasher &flasher = *app.find<BootloaderFlasher>();
        GimbalSimulator &sim = *app.sim();
        serial.start_auto_connect();
        QTRY_VERIFY_WITH_TIMEOUT(!connected->isEmpty() && connected->last().at(0).toBool(), 15000);

        QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/upgradeXXXXXX");
        QByteArray image(3000, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 131 + 7) & 0xFF);
        const QString hexPath = dir.filePath("gimbal.hex");
        QFile hex(hexPath);
        QVERIFY(hex.open(QIODevice::WriteOnly) && hex.write(intelHex(image, 0x08000000)) > 0);
        hex.close();

        // The upgrade page: even parity, the flasher's bytes only, then the flash.
        QSignalSpy finished(&flasher, &BootloaderFlasher::finishUpgrading);
        serial.change_parity_4_upgrade();
        QVERIFY(serial.isUpgradeMode());
        flasher.browse_hex("file:///" + hexPath.mid(1));
        flasher.nextbutton();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
        QVERIFY(sim.serial()->inBootloader());
        QTRY_VERIFY_WITH_TIMEOUT(sim.serial()->bootloader().writes().size() * 256 >= image.size(), 5000);
        QCOMPARE(sim.serial()->bootloader().flashAt(BootloaderEmulator::kFlashBase, image.size()), image);

        // Leaving the page: restart, normal parity, a new session attempt. The
        // flash may end before the session's 3 s watch notices the silence, so
        // what counts is a heartbeat of the restarted gimbal, not a new
        // connection signal.
        serial.reset_after_upgrade();
        serial.change_parity_4_normal();
        session.requestHeartbeatStream();
        QTRY_COMPARE_WITH_TIMEOUT(sim.gimbal()->bootCount(), 2, 15000);
        QSignalSpy heartbeat(&session, &GimbalSession::heartbeatChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!heartbeat.isEmpty() && heartbeat.last().at(0).toBool(), 15000);
        QVERIFY(session.isSystemConnected());
        QVERIFY(!sim.serial()->inBootloader());
        QCOMPARE(sim.gimbal()->bootCount(), 2);
        QCOMPARE(sim.log().lines().filter("event bootloader entered").size(), 1);
        QCOMPARE(sim.log().lines().filter("event bootloader left: MAVLink from the tool").size(), 1);
    });
}

// Each case starts the application itself.
QTEST_APPLESS_MAIN(TestToolAgainstSim)
#include "tst_toolagainstsim.moc"
