// The STM32 system bootloader behind the virtual gimbal's serial port: how
// it is entered (a lone 0x7F after a quiet spell), how it is left (Go, or
// MAVLink from the tool after its reset), and a full flash by stm32flash.

#include "SimFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace simtest;

namespace {
const char kAck = 0x79;
const char kNack = 0x1F;
} // namespace

class TestGimbalBootloader : public QObject
{
    Q_OBJECT
private slots:
    void entryNeedsAQuietSpell_data();
    void entryNeedsAQuietSpell();
    void mavlinkFromTheToolLeavesIt();
    void stm32flashWritesTheImage_data();
    void stm32flashWritesTheImage();
    void nackFaultStopsTheFlash();
};

void TestGimbalBootloader::entryNeedsAQuietSpell_data()
{
    QTest::addColumn<int>("quietBefore");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("enters");
    QTest::newRow("lone 0x7F after silence") << 400 << QByteArray("\x7F") << true;
    QTest::newRow("repeated sync bytes") << 400 << QByteArray("\x7F\x7F") << true;
    QTest::newRow("0x7F right after traffic") << 0 << QByteArray("\x7F") << false;
    QTest::newRow("0x7F with other bytes") << 400 << QByteArray("\x7F\x00", 2) << false;
}

void TestGimbalBootloader::entryNeedsAQuietSpell()
{
    QFETCH(int, quietBefore);
    QFETCH(QByteArray, block);
    QFETCH(bool, enters);
    Rig rig;
    QVERIFY(rig.start(fastConfig()));
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);
    rig.requestParam(2); // traffic from the tool
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 2000) >= 0);
    if (quietBefore > 0) {
        // The quiet spell is the input here, not a pause: the line stays idle this long.
        QElapsedTimer idle;
        idle.start();
        QTRY_VERIFY_WITH_TIMEOUT(idle.elapsed() >= quietBefore, quietBefore + 5000);
    }
    rig.client.clear();
    rig.client.writeRaw(block);
    if (enters) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.serial()->inBootloader() && rig.client.rawReceived().endsWith(kAck), 3000);
        QVERIFY(rig.sim.gimbal()->isHeldInBootloader());
        // Get ID answers with the model's product; the controller stays silent meanwhile.
        rig.client.clear();
        rig.client.writeRaw(QByteArray("\x02\xFD"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.rawReceived().size() >= 5, 3000);
        const QByteArray id = rig.client.rawReceived();
        QCOMPARE(id.size(), 5);
        QCOMPARE(quint16((quint8(id[2]) << 8) | quint8(id[3])), rig.sim.config().model.productId);
        QCOMPARE(rig.client.count(), 0);
    } else {
        // The controller still answers MAVLink after the stray bytes.
        const int from = rig.client.count();
        rig.requestParam(3);
        QVERIFY(rig.client.waitFor(GimbalTestClient::id(22), 3000, from) >= 0);
        QVERIFY(!rig.sim.serial()->inBootloader());
        QVERIFY(!rig.sim.gimbal()->isHeldInBootloader());
        QVERIFY(rig.sim.gimbal()->isRunning());
    }
}

void TestGimbalBootloader::mavlinkFromTheToolLeavesIt()
{
    SimConfig c = fastConfig();
    c.startInBootloader = true;
    Rig rig;
    QVERIFY(rig.start(c));
    QTRY_VERIFY(rig.sim.serial()->inBootloader());
    rig.client.writeRaw(QByteArray("\x7F"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.client.rawReceived().isEmpty(), 3000);
    // Only the bootloader's answer: the controller sent nothing before it.
    QCOMPARE(rig.client.rawReceived(), QByteArray(1, kAck));
    QCOMPARE(rig.client.count(), 0);
    // The tool back in normal mode: its heartbeat means the controller was reset.
    mavlink::Heartbeat hb;
    hb.type = 6;
    hb.autopilot = 8;
    hb.system_status = 4;
    hb.mavlink_version = 3;
    rig.client.send(hb.packed());
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 3000) >= 0);
    QVERIFY(!rig.sim.serial()->inBootloader());
    QVERIFY(rig.sim.gimbal()->isRunning());
    QVERIFY(rig.sim.log().lines().filter("bootloader left: MAVLink from the tool").size() == 1);
}

void TestGimbalBootloader::stm32flashWritesTheImage_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("size");
    QTest::newRow("F40x, WREN U") << "wren-u" << 70000;
    QTest::newRow("F10x high density, Fulmar") << "fulmar" << 5000;
    QTest::newRow("F10x medium density, Dunlin") << "dunlin" << 3000;
    QTest::newRow("H7, LAPWING") << "lapwing" << 9000;
}

void TestGimbalBootloader::stm32flashWritesTheImage()
{
    QFETCH(QString, model);
    QFETCH(int, size);
    const QString tool = QStandardPaths::findExecutable("stm32flash");
    if (tool.isEmpty())
        QSKIP("stm32flash is not installed");
    QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/flashXXXXXX");
    QByteArray image(size, '\0');
    QRandomGenerator gen{quint32(size)};
    for (int i = 0; i < size; ++i)
        image[i] = char(gen.bounded(256));
    const QString path = dir.filePath("image.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(image) == size);
    f.close();

    SimConfig c = fastConfig(model);
    Rig rig;
    QVERIFY(rig.start(c));
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);
    rig.client.close(); // the port belongs to stm32flash now
    const int bootsBefore = rig.sim.gimbal()->bootCount();

    QProcess flash;
    flash.setProcessChannelMode(QProcess::MergedChannels);
    flash.start(tool, {"-b", "115200", "-m", "8n1", "-w", path, "-v", "-g", "0x08000000", rig.sim.serialPath()});
    QVERIFY(flash.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(flash.state() == QProcess::NotRunning, 60000);
    const QByteArray output = flash.readAll();
    QCOMPARE(flash.exitStatus(), QProcess::NormalExit);
    QVERIFY2(flash.exitCode() == 0, output.constData());

    QCOMPARE(rig.sim.serial()->bootloader().flashAt(BootloaderEmulator::kFlashBase, size), image);
    // Go starts the application again.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.gimbal()->bootCount() == bootsBefore + 1, 3000);
    QVERIFY(!rig.sim.serial()->inBootloader());
    QVERIFY(rig.client.openSerial(rig.sim.serialPath()));
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);
}

void TestGimbalBootloader::nackFaultStopsTheFlash()
{
    SimConfig c = fastConfig();
    c.faults.bootloaderNackStage = BootloaderEmulator::NackGetId;
    Rig rig;
    QVERIFY(rig.start(c));
    QVERIFY(rig.client.waitFor(GimbalTestClient::id(0), 2000) >= 0);
    // A lone sync byte after a quiet spell (the detector's 200 ms) enters the bootloader.
    QElapsedTimer idle;
    idle.start();
    QTRY_VERIFY_WITH_TIMEOUT(idle.elapsed() >= 400, 5000);
    rig.client.clear();
    rig.client.writeRaw(QByteArray("\x7F"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.serial()->inBootloader() && rig.client.rawReceived().endsWith(kAck), 3000);
    rig.client.clear();
    rig.client.writeRaw(QByteArray("\x02\xFD"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.client.rawReceived().isEmpty(), 3000);
    QCOMPARE(rig.client.rawReceived(), QByteArray(1, kNack));
}

QTEST_MAIN(TestGimbalBootloader)
#include "tst_gimbalbootloader.moc"
