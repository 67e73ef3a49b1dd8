// ostra-cli as a script runs it: the program started as a process against
// virtual gimbals on pseudo-terminals and UDP in this process, and against
// their bootloader emulator. Exit codes, outputs, the gimbals' parameters and
// flash are checked where they land.
#include "profiles/myXML.h"
#include "session/ParameterTable.h"
#include "sim/GimbalSimulator.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

struct Result
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs ostra-cli while this process's event loop keeps the virtual gimbals answering.
Result runCli(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), args);
    Result r;
    if (!p.waitForStarted(5000))
        return r;
    const bool ended = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::unique_ptr<GimbalSimulator> startSim(bool serial, bool udp = false, quint16 udpPort = 0, bool registerPort = false)
{
    SimConfig c;
    GimbalModel::find(QStringLiteral("wren-u"), &c.model);
    c.serial = serial;
    c.registerExtraPort = registerPort;
    c.udp = udp;
    c.udpPort = udpPort;
    c.timing.heartbeatMs = 200;
    c.timing.rebootMs = 300;
    c.bootloaderQuietMs = 100;
    auto sim = std::make_unique<GimbalSimulator>();
    QString error;
    if (!sim->start(c, &error)) {
        qWarning("simulator: %s", qPrintable(error));
        return nullptr;
    }
    return sim;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.localPort();
}

QVector<int> profileValues(GimbalSimulator &sim)
{
    QVector<int> v;
    for (int index : ParameterTable::profileOrder(false))
        v << int(sim.gimbal()->parameters().value(index));
    return v;
}

QString describe(const Result &r)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(r.code)
        .arg(QString::fromLocal8Bit(r.out), QString::fromLocal8Bit(r.err));
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("gimbal"); // a gimbal on --port
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stderrHas");
        QTest::addColumn<QStringList>("stdoutHas");

        QTest::newRow("help lists every command")
            << QStringList{"--help"} << false << 0 << "" << QStringList{"params load FILE"};
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "info"} << false << 2 << "unknown option"
                                        << QStringList{};
        QTest::newRow("no command") << QStringList{"--json"} << false << 2 << "no command" << QStringList{};
        QTest::newRow("unknown command") << QStringList{"reboot"} << false << 2 << "unknown command" << QStringList{};
        QTest::newRow("bad NAME=VALUE") << QStringList{"params", "set", "PITCH_P"} << true << 2 << "NAME=VALUE"
                                        << QStringList{};
        QTest::newRow("value not a number")
            << QStringList{"params", "set", "PITCH_P=fast"} << true << 2 << "NAME=VALUE" << QStringList{};
        QTest::newRow("unknown parameter")
            << QStringList{"params", "get", "NO_SUCH"} << true << 2 << "unknown parameter" << QStringList{};
        QTest::newRow("missing file") << QStringList{"params", "load", "/nowhere/p.xml"} << true << 1 << "no such file"
                                      << QStringList{};
        QTest::newRow("flash over UDP") << QStringList{"--udp", "127.0.0.2:9", "flash", "x.hex"} << false << 2
                                        << "serial port only" << QStringList{};
        QTest::newRow("dry run outside load")
            << QStringList{"--dry-run", "info"} << false << 2 << "--dry-run" << QStringList{};
        QTest::newRow("a port with no gimbal")
            << QStringList{"--port", "/dev/nonexistent-tty", "info"} << false << 3 << "cannot open" << QStringList{};
        QTest::newRow("info") << QStringList{"info"} << true << 0 << ""
                              << QStringList{"model: WREN U (model code 58)\n",
                                             "firmware: 7.8.1 - Official\n",
                                             "unique id: 12599 - 20753 - 58 - 8249 - 22617 - 140\n",
                                             "IMU module: IMU-6X (Version=708 Type=3 ID=58001)\n",
                                             "pan motor module: MOT-PAN (ID 58004 - Version 708 - Types 1)\n",
                                             "battery: 16.",
                                             "status: motors "};
        QTest::newRow("params get") << QStringList{"params", "get", "PITCH_P", "ROLL_P"} << true << 0 << ""
                                    << QStringList{"ROLL_P="};
        QTest::newRow("params set, confirmed")
            << QStringList{"params", "set", "PITCH_P=33"} << true << 0 << "" << QStringList{"PITCH_P=33 confirmed"};
    }

    void commandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, gimbal);
        QFETCH(int, code);
        QFETCH(QString, stderrHas);
        QFETCH(QStringList, stdoutHas);
        std::unique_ptr<GimbalSimulator> sim;
        if (gimbal) {
            sim = startSim(true);
            QVERIFY(sim);
            args = QStringList{"--port", sim->serialPath()} + args;
        }
        const Result r = runCli(args);
        QVERIFY2(r.code == code, qPrintable(describe(r)));
        QVERIFY2(QString::fromLocal8Bit(r.err).contains(stderrHas), qPrintable(describe(r)));
        for (const QString &text : stdoutHas)
            QVERIFY2(QString::fromLocal8Bit(r.out).contains(text), qPrintable(text + "\n" + describe(r)));
        // Every identity answer came before info printed.
        if (QTest::currentDataTag() == QByteArray("info"))
            QVERIFY2(!r.out.contains("---"), qPrintable(describe(r)));
        if (QTest::currentDataTag() == QByteArray("params set, confirmed"))
            QCOMPARE(int(sim->gimbal()->parameters().value(ParameterTable::indexOf("PITCH_P"))), 33);
    }

    // Without --port the ports are searched; flash refuses when two answer.
    void searchFindsNoneOrTwo()
    {
        const Result none = runCli({"info"});
        QVERIFY2(none.code == 3, qPrintable(describe(none)));
        QVERIFY(none.err.contains("no gimbal found"));

        auto a = startSim(true, false, 0, true);
        auto b = startSim(true, false, 0, true);
        QVERIFY(a && b);
        const QString image = HexFixtures::writeFile(
            QStringLiteral("two.hex"), HexFixtures::hexText({{0x08000000, HexFixtures::pattern(512, 3)}}));
        const Result two = runCli({"flash", image});
        QVERIFY2(two.code == 1, qPrintable(describe(two)));
        QVERIFY(two.err.contains("2 gimbals answer"));
        QVERIFY(!a->serial()->inBootloader() && !b->serial()->inBootloader());
        // Other commands take the first that answers; ports lists both.
        const Result found = runCli({"params", "get", "PITCH_P"});
        QVERIFY2(found.code == 0, qPrintable(describe(found)));
        const Result listed = runCli({"ports"});
        QVERIFY2(listed.out.count("WREN U (model code 58), firmware 7.8.1 - Official, unique id 12599 - 20753 - 58 - "
                                  "8249 - 22617 - 140\n")
                     == 2,
                 qPrintable(describe(listed)));
        QVERIFY(listed.out.contains(a->serialPath().toLocal8Bit())
                && listed.out.contains(b->serialPath().toLocal8Bit()));
    }

    void saveThenLoadIntoASecondGimbal()
    {
        auto a = startSim(true);
        const quint16 udpPort = freeUdpPort();
        auto b = startSim(false, true, udpPort);
        QVERIFY(a && b);
        // Other values on the second gimbal.
        const QVector<int> order = ParameterTable::profileOrder(false);
        for (int index : {order.at(0), order.at(5), order.at(10)})
            b->gimbal()->changeParameter(index, a->gimbal()->parameters().value(index) + 7);
        QVERIFY(profileValues(*a) != profileValues(*b));
        const QVector<int> bBefore = profileValues(*b);

        const QString file = TestEnv::tempRoot() + QStringLiteral("/saved.xml");
        const Result save = runCli({"--port", a->serialPath(), "params", "save", file});
        QVERIFY2(save.code == 0, qPrintable(describe(save)));
        // The window's profile store reads it.
        QVariantList pairs;
        QVERIFY(myXML::readPairs(file, &pairs));
        QCOMPARE(pairs.size() / 2, ParameterTable::profileOrder(false).size());

        const QString udp = QStringLiteral("127.0.0.2:%1").arg(udpPort);
        const Result dry = runCli({"--udp", udp, "--json", "params", "load", file, "--dry-run"});
        QVERIFY2(dry.code == 0, qPrintable(describe(dry)));
        const QJsonObject preview = QJsonDocument::fromJson(dry.out).object();
        QVERIFY2(preview.value("changes").toInt() == 3, dry.out.constData());
        QCOMPARE(preview.value("written").toBool(), false);
        QCOMPARE(profileValues(*b), bBefore); // nothing changed

        const Result load = runCli({"--udp", udp, "params", "load", file}, 120000);
        QVERIFY2(load.code == 0, qPrintable(describe(load)));
        QCOMPARE(profileValues(*b), profileValues(*a));
    }

    void flash_data()
    {
        QTest::addColumn<int>("nackStage");
        QTest::addColumn<int>("unplugAfter");
        QTest::addColumn<QString>("failure"); // empty: success
        QTest::newRow("srec_cat image, verified") << 0 << -1 << "";
        QTest::newRow("NACK on every data frame")
            << int(BootloaderEmulator::NackWriteData) << -1 << "refused the write at 0x08000000";
        QTest::newRow("unplugged mid-flash") << 0 << 3 << "stopped answering";
    }

    void flash()
    {
        QFETCH(int, nackStage);
        QFETCH(int, unplugAfter);
        QFETCH(QString, failure);
        if (HexFixtures::srecCat().isEmpty())
            QSKIP("srec_cat is not installed (Debian package srecord)");
        auto sim = startSim(true);
        QVERIFY(sim);
        FaultPlan plan;
        plan.bootloaderNackStage = nackStage;
        plan.bootloader.silentAfterWrites = unplugAfter;
        sim->setFaultPlan(plan);
        const QByteArray image = HexFixtures::pattern(3000, 9);
        const QString hex = TestEnv::tempRoot() + QStringLiteral("/cli.hex");
        QString error;
        QVERIFY2(HexFixtures::srecCatHex({{0x08000000, image}}, hex, &error), qPrintable(error));

        const Result r = runCli({"--port", sim->serialPath(), "--json", "flash", hex}, 120000);
        const QJsonObject json = QJsonDocument::fromJson(r.out.trimmed()).object();
        if (failure.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(describe(r)));
            QCOMPARE(sim->serial()->bootloader().flashAt(0x08000000, image.size()), image);
            QCOMPARE(json.value("verified").toBool(), true);
            QCOMPARE(json.value("firmwareBefore").toString(), QStringLiteral("7.8.1 - Official"));
            QCOMPARE(json.value("firmware").toString(), QStringLiteral("7.8.1 - Official"));
            QVERIFY(r.err.contains("verifying 100 %"));
            QTRY_VERIFY_WITH_TIMEOUT(!sim->serial()->inBootloader(), 10000);
            const Result info = runCli({"--port", sim->serialPath(), "info"});
            QVERIFY2(info.code == 0, qPrintable(describe(info)));
            QCOMPARE(sim->gimbal()->bootCount(), 2);
            return;
        }
        QVERIFY2(r.code == 1, qPrintable(describe(r)));
        QVERIFY2(r.err.contains(failure.toLocal8Bit()), qPrintable(describe(r)));
        QCOMPARE(json.value("ok").toBool(true), false);
        QVERIFY(json.value("error").toString().contains(failure));
    }

    void jsonForEveryCommand()
    {
        auto sim = startSim(true, false, 0, true); // ports lists it too
        QVERIFY(sim);
        const QString file = TestEnv::tempRoot() + QStringLiteral("/json.xml");
        const QList<QStringList> lines = {{"info"},
                                          {"params", "get"},
                                          {"params", "set", "ROLL_P=41"},
                                          {"params", "save", file},
                                          {"params", "load", file, "--dry-run"},
                                          {"params", "load", "/nowhere.xml"}};
        for (const QStringList &line : lines) {
            const Result r = runCli(QStringList{"--json", "--port", sim->serialPath()} + line);
            QJsonParseError e;
            const QJsonDocument doc = QJsonDocument::fromJson(r.out.trimmed(), &e);
            QVERIFY2(e.error == QJsonParseError::NoError && doc.isObject(),
                     qPrintable(line.join(' ') + ": " + describe(r)));
            QCOMPARE(doc.object().value("ok").toBool(), r.code == 0);
            if (line.first() == QLatin1String("info")) {
                const QJsonObject o = doc.object();
                QCOMPARE(o.value("model").toString(), QStringLiteral("WREN U"));
                QCOMPARE(o.value("modelCode").toInt(), 58);
                QCOMPARE(o.value("firmware").toString(), QStringLiteral("7.8.1 - Official"));
                QCOMPARE(o.value("uniqueId").toString(), QStringLiteral("12599 - 20753 - 58 - 8249 - 22617 - 140"));
                const QJsonObject tilt = o.value("modules").toObject().value("tilt").toObject();
                QCOMPARE(tilt.value("name").toString(), QStringLiteral("MOT-TILT"));
                QCOMPARE(tilt.value("version").toString(), QStringLiteral("ID 58002 - Version 708 - Types 1"));
                QVERIFY2(o.value("battery").toDouble() > 13 && o.value("battery").toDouble() < 17, r.out.constData());
                QVERIFY2(QStringList({"LOCK", "FOLLOW", "MAPPING"}).contains(o.value("mode").toString()),
                         r.out.constData());
                QVERIFY2(o.value("status").toArray().contains(QJsonValue("no errors")), r.out.constData());
            }
        }
        const Result ports = runCli({"--json", "ports"});
        QJsonObject entry;
        for (const QJsonValue &p : QJsonDocument::fromJson(ports.out.trimmed()).object().value("ports").toArray())
            if (p.toObject().value("port").toString() == sim->serialPath())
                entry = p.toObject();
        QVERIFY2(entry.value("gimbal").toBool(), qPrintable(describe(ports)));
        QCOMPARE(entry.value("model").toString(), QStringLiteral("WREN U"));
        QCOMPARE(entry.value("firmware").toString(), QStringLiteral("7.8.1 - Official"));
        QCOMPARE(entry.value("uniqueId").toString(), QStringLiteral("12599 - 20753 - 58 - 8249 - 22617 - 140"));
    }
};

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
