// The ostra-gimbal-sim command line, and the program itself: it prints its
// device, registers it in the tool's extra serial ports and takes it out again.

#include "SimFixture.h"

#include "sim/ExtraPortRegistry.h"
#include "sim/SimConsole.h"
#include "sim/SimOptions.h"

#include <QProcess>

using namespace simtest;

// Checks option parsing, the console's commands and one run of the built program. Parsing is
// driven by tables: an accepted row carries a tag that picks which SimConfig fields are compared,
// a refused row carries arguments alone. Console rows run against a simulator started inside the
// test, and their effect is read back from its fault plan, configuration, gimbal or serial side.
// The program run uses a child process instead, followed through its printed output and the
// ExtraPortRegistry that both processes use. That run compares the whole registry list, so the
// registry must hold no other entries when it starts.
class TestSimOptions : public QObject
{
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void programRegistersItsPort();
    void consoleCommands_data();
    void consoleCommands();
};

// The check column selects a branch in accepted(). A new tag needs a branch there, because a tag
// that matches none passes once the arguments parse.
void TestSimOptions::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("check");
    QTest::newRow("demo") << QStringList{"--serial", "--register-extra-port"} << "serial+register";
    QTest::newRow("udp with address") << QStringList{"--udp", "192.168.12.240:14564"} << "udp";
    QTest::newRow("tcp port only") << QStringList{"--tcp", "15000"} << "tcp";
    QTest::newRow("model and overrides") << QStringList{"--serial", "--model",    "skua",       "--serial-code",
                                                        "1",        "--firmware", "7.10.2-beta"}
                                         << "identity";
    QTest::newRow("version 1") << QStringList{"--serial", "--mavlink1"} << "v1";
    // The list mixes a parameter name with a bare index: PITCH_P resolves to index 2, so
    // "PITCH_P,7" must give the set {2, 7}.
    QTest::newRow("faults") << QStringList{"--serial",          "--drop",   "0.25", "--unanswered", "PITCH_P,7",
                                           "--bootloader-nack", "writedata"}
                            << "faults";
    QTest::newRow("fixed device link") << QStringList{"--serial", "--link", "/tmp/ttyGIMBAL"} << "link";
    QTest::newRow("failing procedures") << QStringList{"--serial", "--fail-imu-calibration", "--fail-auto-tune",
                                                       "--fail-six-position", "4"}
                                        << "failing";
}

void TestSimOptions::accepted()
{
    QFETCH(QStringList, args);
    QFETCH(QString, check);
    SimConfig c;
    QString error, text;
    QVERIFY2(SimOptions::parse(args, &c, &error, &text), qPrintable(error));
    QVERIFY(text.isEmpty());
    if (check == "serial+register") {
        QVERIFY(c.serial && c.registerExtraPort);
        QCOMPARE(c.model.key, QString("wren-u"));
    } else if (check == "udp") {
        QVERIFY(c.udp);
        QCOMPARE(c.udpAddress, QHostAddress("192.168.12.240"));
        QCOMPARE(int(c.udpPort), 14564);
    } else if (check == "tcp") {
        QVERIFY(c.tcp);
        QCOMPARE(int(c.tcpPort), 15000);
        // The row gives a port without an address, so the listener must stay on the local host.
        QCOMPARE(c.tcpAddress, QHostAddress(QHostAddress::LocalHost));
    } else if (check == "identity") {
        // No option sets the system id or base mode, so these two come with the model, while the
        // serial code and firmware below come from the overrides.
        QCOMPARE(int(c.model.systemId), 0xAA);
        QCOMPARE(int(c.model.baseMode), 170);
        QCOMPARE(int(c.model.serialCode), 1);
        QCOMPARE(int(c.model.firmwareY), 10);
        // The z number, 2, fills the low six bits and a second 2 starts at bit 6, so the field is
        // 2 + 128 = 130.
        QCOMPARE(int(c.model.versionZField()), 2 | (2 << 6));
    } else if (check == "v1") {
        QVERIFY(c.model.version1);
    } else if (check == "faults") {
        QCOMPARE(c.faults.dropShare, 0.25);
        QCOMPARE(c.faults.unansweredParams, (QSet<int>{2, 7}));
        QCOMPARE(c.faults.bootloaderNackStage, int(BootloaderEmulator::NackWriteData));
        // Faults that were not asked for must stay off.
        QVERIFY(!c.faults.failImuCalibration && !c.faults.failAutoTune);
    } else if (check == "link") {
        QCOMPARE(c.serialLink, QString("/tmp/ttyGIMBAL"));
    } else if (check == "failing") {
        QVERIFY(c.faults.failImuCalibration && c.faults.failAutoTune);
        QCOMPARE(c.faults.failSixPositionSide, 4);
        QVERIFY(!c.faults.refuseWrites);
    }
}

// refused() accepts whatever error comes back, so a row should hold a single mistake; with two,
// one could hide that the other gets through.
void TestSimOptions::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no transport") << QStringList{};
    QTest::newRow("link without serial") << QStringList{"--udp", "14564", "--link", "/tmp/ttyGIMBAL"};
    QTest::newRow("register without serial") << QStringList{"--udp", "14564", "--register-extra-port"};
    QTest::newRow("unknown model") << QStringList{"--serial", "--model", "condor"};
    // Ports end at 65535. Cut to 16 bits, 70000 would become 4464, a usable port, so the range has
    // to be checked before narrowing.
    QTest::newRow("port out of range") << QStringList{"--tcp", "70000"};
    QTest::newRow("bad address") << QStringList{"--udp", "300.1.1.1:14564"};
    QTest::newRow("missing value") << QStringList{"--serial", "--drop"};
    QTest::newRow("share above one") << QStringList{"--serial", "--corrupt", "1.5"};
    // Six bits hold 0 to 63; 64 would spill into the bits that versionZField() uses above z.
    QTest::newRow("z beyond six bits") << QStringList{"--serial", "--firmware", "7.8.64"};
    QTest::newRow("component id") << QStringList{"--serial", "--compid", "160"};
    QTest::newRow("unknown parameter") << QStringList{"--serial", "--unanswered", "NOPE"};
    QTest::newRow("unknown option") << QStringList{"--serial", "--wifi"};
    QTest::newRow("six-position side beyond six") << QStringList{"--serial", "--fail-six-position", "7"};
}

void TestSimOptions::refused()
{
    QFETCH(QStringList, args);
    QString error;
    // With null for the configuration and the text, parse() must refuse without writing through
    // either pointer.
    QVERIFY(!SimOptions::parse(args, nullptr, &error, nullptr));
    QVERIFY(!error.isEmpty());
}

void TestSimOptions::programRegistersItsPort()
{
    const QString program = QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim");
    QVERIFY(QFile::exists(program));
    // This entry comes first in both list comparisons below, which shows that the program adds to
    // the list and later removes nothing but its own port.
    QVERIFY(ExtraPortRegistry::add("/dev/ttyBRIDGE0")); // an entry of the user's own
    QProcess sim;
    sim.start(program, {"--serial", "--register-extra-port", "--heartbeat-ms", "100"});
    QVERIFY(sim.waitForStarted());
    QString path;
    QElapsedTimer clock;
    clock.start();
    // Output arrives in pieces, so only whole lines are taken and a partial one waits for the next
    // round. mid(8) drops the eight characters of "serial: " and section() keeps what precedes the
    // next space. If no such line comes within five seconds, the path check after the loop fails.
    while (path.isEmpty() && clock.elapsed() < 5000) {
        sim.waitForReadyRead(100);
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith("serial: "))
                path = line.mid(8).section(' ', 0, 0);
        }
    }
    // The printed name may be a link, so it is resolved before being compared with the
    // pseudo-terminal directory.
    QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith("/dev/pts/"), qPrintable(path));
    QCOMPARE(ExtraPortRegistry::ports(), (QStringList{"/dev/ttyBRIDGE0", path}));

    GimbalTestClient client;
    QVERIFY(client.openSerial(path));
    // waitFor() gives the position of the message in the client's record, negative if none came.
    // Message id 0 is the MAVLink heartbeat.
    const int hb = client.waitFor(GimbalTestClient::id(0), 3000);
    QVERIFY(hb >= 0);
    // No model was named on the command line, so this is the id of the default, wren-u.
    QCOMPARE(int(client.at(hb).sysid), 0x3A);
    client.close();

    // On Unix this sends SIGTERM. A process that dies of the signal is reported as CrashExit, so
    // NormalExit below shows that the program caught it and ended by itself, which lets it take
    // its port out of the registry.
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ExtraPortRegistry::ports(), QStringList{"/dev/ttyBRIDGE0"});
}

void TestSimOptions::consoleCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("effect");
    QTest::newRow("silent") << "silent" << true << "silent";
    QTest::newRow("drop share") << "drop 0.4" << true << "drop";
    QTest::newRow("drop out of range") << "drop 2" << false << "";
    QTest::newRow("unanswered names") << "unanswered PITCH_P,ROLL_P" << true << "unanswered";
    QTest::newRow("unanswered unknown") << "unanswered NOPE" << false << "";
    QTest::newRow("set a parameter") << "set YAW_P 12.5" << true << "set";
    QTest::newRow("set needs a number") << "set YAW_P many" << false << "";
    QTest::newRow("refuse writes") << "refuse-writes on" << true << "refuse";
    QTest::newRow("failing calibration") << "fail-imu-calibration on" << true << "fail-calibration";
    QTest::newRow("failing auto-tune") << "fail-auto-tune on" << true << "fail-auto-tune";
    QTest::newRow("failing needs on or off") << "fail-auto-tune maybe" << false << "";
    QTest::newRow("failing six-position side") << "fail-six-position 3" << true << "fail-six-position";
    QTest::newRow("six-position needs a side") << "fail-six-position 0" << false << "";
    QTest::newRow("bootloader") << "bootloader" << true << "bootloader";
    QTest::newRow("reboot") << "reboot" << true << "reboot";
    QTest::newRow("unknown") << "fly" << false << "";
}

// The function runs once per row with a new simulator, so no command sees the effects of an
// earlier one.
void TestSimOptions::consoleCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, accepted);
    QFETCH(QString, effect);
    GimbalSimulator sim;
    QVERIFY(sim.start(fastConfig()));
    const QString reply = SimConsole::execute(command, &sim);
    // A refusal is recognised by its "error:" prefix alone; the rest of the reply is free to
    // change.
    QCOMPARE(!reply.startsWith("error:"), accepted);
    VirtualGimbal *g = sim.gimbal();
    if (effect == "silent")
        QVERIFY(sim.faults().plan().silent);
    else if (effect == "drop")
        QCOMPARE(sim.faults().plan().dropShare, 0.4);
    else if (effect == "unanswered")
        QCOMPARE(sim.config().faults.unansweredParams, (QSet<int>{2, 5}));
    else if (effect == "set")
        QCOMPARE(g->parameters().value(8), 12.5f);
    else if (effect == "refuse")
        QVERIFY(sim.config().faults.refuseWrites);
    else if (effect == "fail-calibration")
        QVERIFY(sim.config().faults.failImuCalibration && !sim.config().faults.failAutoTune);
    else if (effect == "fail-auto-tune")
        QVERIFY(sim.config().faults.failAutoTune && !sim.config().faults.failImuCalibration);
    else if (effect == "fail-six-position")
        QCOMPARE(sim.config().faults.failSixPositionSide, 3);
    else if (effect == "bootloader")
        QVERIFY(g->isHeldInBootloader() && sim.serial()->inBootloader());
    else if (effect == "reboot")
        QVERIFY(!g->isRunning());
    else
        QCOMPARE(sim.config().faults.dropShare, 0.0); // nothing changed
}

// This form creates the application object that the in-process simulator and QProcess run under;
// no test here creates one itself.
QTEST_MAIN(TestSimOptions)
#include "tst_simoptions.moc"
