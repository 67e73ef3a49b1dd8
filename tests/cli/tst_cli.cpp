// ostra-cli as a script runs it: the program started as a process against
// virtual gimbals on pseudo-terminals in this process. Exit codes, outputs
// and what the gimbals received and hold are checked where they land.
#include "session/ParameterTable.h"
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using CliRun::Result;

namespace {

// Reads the simulator's own memory in this process, not the tool's output, so a value counts as
// written only if the gimbal really has it. The cast drops any fraction.
int held(GimbalSimulator &sim, const char *name)
{
    return int(sim.gimbal()->parameters().value(ParameterTable::indexOf(QLatin1String(name))));
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT
private slots:
    // One row per command line, with the expected exit code: 2 for a command line that makes no
    // sense, 1 for a well-formed request that fails, 3 when no gimbal can be reached, 0 for
    // success. New rows should keep to this scheme, as scripts tell failures apart by it.
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("gimbal"); // a gimbal on --port
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stderrHas");
        QTest::addColumn<QStringList>("stdoutHas");

        QTest::newRow("help lists every command")
            << QStringList{"--help"} << false << 0 << ""
            << QStringList{"params load FILE", "params diff FILE [FILE2]", "--all", "--version"};
        QTest::newRow("version") << QStringList{"--version"} << false << 0 << "" << QStringList{"ostra-cli 1."};
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "info"} << false << 2 << "unknown option"
                                        << QStringList{};
        // In JSON mode the error appears in both places: readable text on stderr and an object on
        // stdout. The keys stand in alphabetical order because QJsonObject sorts them, which makes
        // an exact match possible.
        QTest::newRow("usage error as JSON")
            << QStringList{"--json", "--frobnicate"} << false << 2 << "unknown option"
            << QStringList{"{\"error\":\"unknown option \\\"--frobnicate\\\" (see --help)\",\"exit\":2,\"ok\":false}"};
        QTest::newRow("flag with a value")
            << QStringList{"--json=yes", "ports"} << false << 2 << "takes no value" << QStringList{};
        QTest::newRow("no command") << QStringList{"--json"} << false << 2 << "no command" << QStringList{};
        QTest::newRow("unknown command") << QStringList{"reboot"} << false << 2 << "unknown command" << QStringList{};
        // This row and the next three have a gimbal attached although the command line is wrong,
        // so that commandLines can also check that no PARAM_SET reached it.
        QTest::newRow("bad NAME=VALUE") << QStringList{"params", "set", "PITCH_P"} << true << 2 << "NAME=VALUE"
                                        << QStringList{};
        QTest::newRow("value not a number")
            << QStringList{"params", "set", "PITCH_P=fast"} << true << 2 << "NAME=VALUE" << QStringList{};
        QTest::newRow("unknown parameter")
            << QStringList{"params", "get", "NO_SUCH"} << true << 2 << "unknown parameter" << QStringList{};
        QTest::newRow("wildcard matching nothing")
            << QStringList{"params", "get", "NOPE_*"} << true << 2 << "unknown parameter" << QStringList{};
        // Exit 1, not 2: the command line is in order and the file it names is what fails.
        QTest::newRow("missing file") << QStringList{"params", "load", "/nowhere/p.xml"} << true << 1 << "no such file"
                                      << QStringList{};
        QTest::newRow("flash over UDP") << QStringList{"--udp", "127.0.0.2:9", "flash", "x.hex"} << false << 2
                                        << "serial port only" << QStringList{};
        QTest::newRow("dry run outside load")
            << QStringList{"--dry-run", "info"} << false << 2 << "--dry-run" << QStringList{};
        QTest::newRow("--all with get") << QStringList{"--all", "params", "get"} << false << 2 << "--all goes with"
                                        << QStringList{};
        QTest::newRow("--bootloader without --port")
            << QStringList{"--bootloader", "flash", "x.hex"} << false << 2 << "needs --port" << QStringList{};
        QTest::newRow("a port that is not there")
            << QStringList{"--port", "/dev/nonexistent-tty", "info"} << false << 3
            << "cannot open /dev/nonexistent-tty: /dev/nonexistent-tty is gone" << QStringList{};
        // The battery text stops after the decimal point, since the digits behind it may differ
        // between runs. commandLines looks for each text on its own, so the order of the lines is
        // not checked.
        QTest::newRow("info") << QStringList{"info"} << true << 0 << ""
                              << QStringList{"model: WREN U (model code 58)\n",
                                             "firmware: 7.8.1 - Official\n",
                                             "unique id: 12599 - 20753 - 58 - 8249 - 22617 - 140\n",
                                             "IMU module: IMU-6X (Version=708 Type=3 ID=58001)\n",
                                             "pan motor module: MOT-PAN (ID 58004 - Version 708 - Types 1)\n",
                                             "battery: 16.",
                                             "status: motors "};
        // Names match in any case, ? stands for one character and * for any run of them.
        // TRAVEL_M?X_* thus takes in the PIT, ROLL, YAW and PAN limits, and roll_p finds ROLL_P.
        QTest::newRow("params get, any case, wildcard")
            << QStringList{"params", "get", "roll_p", "TRAVEL_M?X_*"} << true << 0 << ""
            << QStringList{"ROLL_P=", "TRAVEL_MAX_PIT=", "TRAVEL_MAX_ROLL=", "TRAVEL_MAX_YAW=", "TRAVEL_MAX_PAN="};
        QTest::newRow("--opt=value and --") << QStringList{"--timeout=30000", "params", "get", "--", "PITCH_P"} << true
                                            << 0 << "" << QStringList{"PITCH_P="};
        // The one row here that writes; commandLines picks it out by its tag, so renaming the row
        // means changing the comparison there too.
        QTest::newRow("params set, confirmed")
            << QStringList{"params", "set", "pitch_p=33"} << true << 0 << "" << QStringList{"PITCH_P=33 confirmed"};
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
            sim = CliRun::startSim({});
            QVERIFY(sim);
            // The port goes in front, because a row's own arguments may hold a bare -- after which
            // options are no longer recognised.
            args = QStringList{"--port", sim->serialPath()} + args;
        }
        const Result r = CliRun::run(args);
        QVERIFY2(r.code == code, qPrintable(r.describe()));
        QVERIFY2(QString::fromLocal8Bit(r.err).contains(stderrHas), qPrintable(r.describe()));
        for (const QString &text : stdoutHas)
            QVERIFY2(QString::fromLocal8Bit(r.out).contains(text), qPrintable(text + "\n" + r.describe()));
        // Every identity answer came before info printed.
        if (QTest::currentDataTag() == QByteArray("info"))
            QVERIFY2(!r.out.contains("---"), qPrintable(r.describe()));
        // currentDataTag returns a char pointer, so the QByteArray makes this a comparison of text
        // and not of addresses. For this row the stored value counts; any other row with a gimbal
        // must leave its log of PARAM_SET messages empty.
        if (QTest::currentDataTag() == QByteArray("params set, confirmed"))
            QCOMPARE(held(*sim, "PITCH_P"), 33);
        else if (sim)
            QVERIFY2(CliRun::paramSets(*sim).isEmpty(), qPrintable(CliRun::paramSets(*sim).join('\n')));
    }

    // Commands that do not say they write never send PARAM_SET, even to a
    // gimbal holding values the window would correct after its read.
    void readOnlyCommandsNeverWrite_data()
    {
        QTest::addColumn<QStringList>("args");
        // Only paths are made up here. The test function writes other.param anew before each run,
        // and the save rows create their own files.
        const QString dir = TestEnv::tempRoot();
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("params get") << QStringList{"params", "get"};
        QTest::newRow("params save") << QStringList{"params", "save", dir + "/ro.xml"};
        QTest::newRow("params save, parameter file") << QStringList{"params", "save", dir + "/ro.param"};
        QTest::newRow("params load --dry-run") << QStringList{"params", "load", dir + "/other.param", "--dry-run"};
        QTest::newRow("params diff") << QStringList{"params", "diff", dir + "/other.param"};
        QTest::newRow("ports") << QStringList{"ports"};
    }

    void readOnlyCommandsNeverWrite()
    {
        QFETCH(QStringList, args);
        QFile other(TestEnv::tempRoot() + "/other.param");
        QVERIFY(other.open(QIODevice::WriteOnly));
        // The file disagrees with the gimbal: DIR_MOTOR_ROLL is 0 here and set to 1 below, so the
        // dry run and the diff have a difference they could wrongly write.
        other.write("PITCH_P 12\nDIR_MOTOR_ROLL 0\n");
        other.close();

        CliRun::SimSetup setup;
        setup.joyAxisRequest = true; // JOY_AXIS with its bit 7 set
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        sim->gimbal()->changeParameter(ParameterTable::kDirMotorRoll, 1); // auto power on
        const int joy = held(*sim, "JOY_AXIS");
        // A check on the setup: without bit 7 there would be nothing to correct in JOY_AXIS, and
        // finding it unchanged afterwards would prove nothing.
        QVERIFY(joy & 0x80);

        const Result r = CliRun::run(QStringList{"--port", sim->serialPath()} + args);
        // Zero is expected of params diff as well, although the file and the gimbal differ: a
        // difference is a result, not a failure.
        QVERIFY2(r.code == 0, qPrintable(r.describe()));
        QVERIFY2(CliRun::paramSets(*sim).isEmpty(), qPrintable(CliRun::paramSets(*sim).join('\n')));
        QCOMPARE(held(*sim, "DIR_MOTOR_ROLL"), 1);
        QCOMPARE(held(*sim, "JOY_AXIS"), joy);
        if (QTest::currentDataTag() == QByteArray("params save, parameter file")) {
            // The backup records what the gimbal held.
            QFile saved(args.last());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray text = saved.readAll();
            // The newline in front ties the match to the start of a line. Values begin in a fixed
            // column, 17 characters in: DIR_MOTOR_ROLL takes 14 and 3 spaces, JOY_AXIS 8 and 9.
            QVERIFY2(text.contains("\nDIR_MOTOR_ROLL   1\n"), text.constData());
            QVERIFY2(text.contains(QStringLiteral("\nJOY_AXIS         %1\n").arg(joy).toLatin1()), text.constData());
        }
    }

    // Every name and value is checked before the first write; a refusal
    // names every bad pair.
    void valuesCheckedBeforeAnyWrite_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("above the editor's range")
            << QStringList{"PITCH_P=99999"} << QStringList{"PITCH_P=99999: PITCH_P takes 0 to 65535"};
        QTest::newRow("below it") << QStringList{"PITCH_P=-5"} << QStringList{"PITCH_P takes 0 to 65535"};
        QTest::newRow("a fraction") << QStringList{"ROLL_P=44.7"} << QStringList{"ROLL_P takes whole numbers only"};
        QTest::newRow("scaled editor") << QStringList{"GIMBAL_OVAN_OFFSET=21"}
                                       << QStringList{"GIMBAL_OVAN_OFFSET takes -20 to 20"};
        // Good and bad pairs alternate. A tool that checked and wrote pair by pair would already
        // have sent PITCH_P=47 before meeting VERSION_X, and one that stopped at the first bad
        // pair would not mention TRAVEL_MAX_ROLL.
        QTest::newRow("identity, between good ones")
            << QStringList{"PITCH_P=47", "VERSION_X=8", "ROLL_P=47", "TRAVEL_MAX_ROLL=91"}
            << QStringList{"VERSION_X is read-only", "TRAVEL_MAX_ROLL takes 0 to 90"};
    }

    void valuesCheckedBeforeAnyWrite()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QStringList, reasons);
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        const Result r = CliRun::run(QStringList{"--port", sim->serialPath(), "params", "set"} + pairs);
        // Exit 1 sets these apart from a malformed pair such as PITCH_P=fast, which exits with 2.
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        QVERIFY2(r.err.contains("nothing written"), qPrintable(r.describe()));
        for (const QString &reason : reasons)
            QVERIFY2(QString::fromLocal8Bit(r.err).contains(reason), qPrintable(reason + "\n" + r.describe()));
        QVERIFY2(CliRun::paramSets(*sim).isEmpty(), qPrintable(CliRun::paramSets(*sim).join('\n')));
    }

    // A gimbal that answers a write with its old value has refused it: that
    // ends the command at once (not after the timeout) and says what it keeps.
    void refusedWriteFailsAtOnce()
    {
        CliRun::SimSetup setup;
        setup.refuseWrites = true;
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const int before = held(*sim, "PITCH_P");
        // The tool may wait 600000 ms for an answer but the run gets just 120000, so a tool that
        // sat out its timeout would not finish in time. PITCH_P comes first so that its refusal
        // can be seen to stop ROLL_P.
        const Result r = CliRun::run(
            {"--port", sim->serialPath(), "--timeout", "600000", "--json", "params", "set", "PITCH_P=47", "ROLL_P=47"},
            120000);
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        QVERIFY2(r.err.contains(QStringLiteral("the gimbal refused PITCH_P=47: it keeps %1").arg(before).toLatin1()),
                 qPrintable(r.describe()));
        // The default of true makes a missing ok, or output that is not JSON, fail here instead of
        // passing as false.
        QCOMPARE(QJsonDocument::fromJson(r.out.trimmed()).object().value("ok").toBool(true), false);
        // It stopped there: ROLL_P was never sent.
        QVERIFY(CliRun::paramSets(*sim).filter("PITCH_P").size() >= 1);
        // At least one PITCH_P message is asked for above, not exactly one, as a write may be
        // repeated; ROLL_P must not appear at all.
        QVERIFY2(CliRun::paramSets(*sim).filter("ROLL_P").isEmpty(), qPrintable(CliRun::paramSets(*sim).join('\n')));
    }

    // Without --port every command for one gimbal refuses when two answer,
    // naming both; ports lists both.
    void twoGimbalsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString dir = TestEnv::tempRoot();
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("params get") << QStringList{"params", "get", "PITCH_P"};
        QTest::newRow("params set") << QStringList{"params", "set", "PITCH_P=20"};
        QTest::newRow("params save") << QStringList{"params", "save", dir + "/two.xml"};
        QTest::newRow("params load") << QStringList{"params", "load", dir + "/two.param"};
        QTest::newRow("params diff") << QStringList{"params", "diff", dir + "/two.param"};
        QTest::newRow("flash") << QStringList{"flash", dir + "/two.hex"};
    }

    void twoGimbalsAreRefused()
    {
        QFETCH(QStringList, args);
        // Both files are written for each row, so load, diff and flash are given a readable file
        // and the refusal can be put down to the two gimbals.
        for (const char *name : {"two.param", "two.hex"}) {
            QFile f(TestEnv::tempRoot() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(name) == "two.param" ? "PITCH_P 20\n"
                                                    : ":020000040800F2\n:0400000001020304F2\n:00000001FF\n");
        }
        CliRun::SimSetup setup;
        // No --port is passed in this test, so the simulators must be registered where the tool's
        // own search will find them.
        setup.registerPort = true;
        auto a = CliRun::startSim(setup);
        // Raises the fifth number of the unique id from 22617 to 22618 for the second gimbal,
        // which lets the two be told apart in the message.
        setup.uniqueIdTag = 1;
        auto b = CliRun::startSim(setup);
        QVERIFY(a && b);
        const Result r = CliRun::run(args);
        // Exit 1, not 3: gimbals were reached, but the tool cannot choose between them.
        QVERIFY2(r.code == 1, qPrintable(r.describe()));
        const QString err = QString::fromLocal8Bit(r.err);
        QVERIFY2(err.contains("2 gimbals answer"), qPrintable(r.describe()));
        QVERIFY2(err.contains(a->serialPath() + " (unique id 12599 - 20753 - 58 - 8249 - 22617 - 140)"),
                 qPrintable(r.describe()));
        QVERIFY2(err.contains(b->serialPath() + " (unique id 12599 - 20753 - 58 - 8249 - 22618 - 140)"),
                 qPrintable(r.describe()));
        QVERIFY(CliRun::paramSets(*a).isEmpty() && CliRun::paramSets(*b).isEmpty());
        // Matters for the flash row, where the harm would be a gimbal sent into its bootloader
        // rather than a changed parameter.
        QVERIFY(!a->serial()->inBootloader() && !b->serial()->inBootloader());
        // These follow-ups do not depend on the row, so one tag runs them. Resetting both pointers
        // then stops the simulators, and the same search exits with 3 because nothing is left to
        // find.
        if (QTest::currentDataTag() == QByteArray("info")) {
            const Result listed = CliRun::run({"ports"});
            QVERIFY2(listed.code == 0, qPrintable(listed.describe()));
            QVERIFY2(listed.out.contains(a->serialPath().toLocal8Bit()
                                         + "  WREN U (model code 58), firmware 7.8.1 - "
                                           "Official, unique id 12599 - 20753 - 58 - "
                                           "8249 - 22617 - 140\n"),
                     qPrintable(listed.describe()));
            QVERIFY2(listed.out.contains(b->serialPath().toLocal8Bit()), qPrintable(listed.describe()));
            // With no gimbal at all, the search says where it looked.
            a.reset();
            b.reset();
            const Result none = CliRun::run({"info"});
            QVERIFY2(none.code == 3 && none.err.contains("no gimbal found on"), qPrintable(none.describe()));
        }
    }

    // No connection: the reason says what did arrive.
    void silenceIsExplained_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("systemId");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a gimbal behind system id 1")
            << false << 1 << "heartbeats came only from MAVLink system 1, which the tool does not take for a gimbal";
        // The 2.0 s in the text comes from the --timeout of 2000 ms passed in the test function;
        // change both together.
        QTest::newRow("nothing at all") << true << 58 << "no MAVLink heartbeat within 2.0 s";
    }

    void silenceIsExplained()
    {
        QFETCH(bool, silent);
        QFETCH(int, systemId);
        QFETCH(QString, reason);
        CliRun::SimSetup setup;
        setup.tweak = [&](SimConfig &c) {
            c.model.systemId = quint8(systemId);
            c.faults.silent = silent;
        };
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const Result r = CliRun::run({"--port", sim->serialPath(), "--timeout", "2000", "info"});
        QVERIFY2(r.code == 3, qPrintable(r.describe()));
        QVERIFY2(
            r.err.contains(QStringLiteral("no gimbal answers on %1: %2").arg(sim->serialPath(), reason).toLocal8Bit()),
            qPrintable(r.describe()));
    }

    // A device that will not open is explained as the window explains it.
    void openFailuresSayWhy()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        {
            // Held by another program.
            QSerialPort holder;
            // QSerialPort opens a device for exclusive use, which gives the tool a busy port. The
            // inner scope closes it again, so that the second half meets a permission error and
            // not this one.
            holder.setPortName(sim->serialPath());
            QVERIFY(holder.open(QIODevice::ReadWrite));
            const Result busy = CliRun::run({"--port", sim->serialPath(), "info"});
            QVERIFY2(busy.code == 3, qPrintable(busy.describe()));
            QVERIFY2(busy.err.contains(QStringLiteral("cannot open %1: %1 is busy: another program holds it open")
                                           .arg(sim->serialPath())
                                           .toLocal8Bit()),
                     qPrintable(busy.describe()));
        }
        // Changing the device's owner needs root. The skip comes after the busy case, so that part
        // is checked for ordinary users as well.
        if (::geteuid() != 0)
            QSKIP("needs root to hand the device to the group dialout");
        const group *dialout = ::getgrnam("dialout");
        QVERIFY2(dialout, "no group dialout on this machine");
        // The device itself: the test's link to it lies in a folder only root may enter.
        const QString device = QFileInfo(sim->serialPath()).canonicalFilePath();
        const QByteArray path = QFile::encodeName(device);
        QVERIFY(::chown(path.constData(), 0, dialout->gr_gid) == 0);
        // With root as owner, dialout as group and mode 0660, anyone else is turned away. The tool
        // must therefore run as neither root, whom the mode bits do not stop, nor a member of that
        // group; a NobodyProcess is used for this.
        QVERIFY(::chmod(path.constData(), 0660) == 0);
        NobodyProcess p;
        p.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-cli"), {"--port", device, "--json", "info"});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(p.exitCode() == 3, err.constData());
        QVERIFY2(err.contains("belongs to the group \"dialout\", which this user is not in"), err.constData());
        QVERIFY2(err.contains("sudo usermod -aG dialout $USER"), err.constData());
        // Standard output is read apart from standard error: the JSON object must carry the
        // system's reason, while the advice on joining the group is sought in the readable text.
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed()).object();
        QVERIFY(json.value("error").toString().contains("Permission denied"));
    }

    void jsonForEveryCommand()
    {
        CliRun::SimSetup setup;
        setup.registerPort = true; // ports lists it too
        auto sim = CliRun::startSim(setup);
        QVERIFY(sim);
        const QString file = TestEnv::tempRoot() + QStringLiteral("/json.xml");
        // The order matters: save creates json.xml, which the dry run and the diff then read. The
        // last two lines fail, one on a missing file and one on a value below range, so the error
        // form is covered as well.
        const QList<QStringList> lines = {{"info"},
                                          {"params", "get"},
                                          {"params", "set", "ROLL_P=41"},
                                          {"params", "save", file},
                                          {"params", "load", file, "--dry-run"},
                                          {"params", "diff", file},
                                          {"params", "load", "/nowhere.xml"},
                                          {"params", "set", "ROLL_P=-1"}};
        for (const QStringList &line : lines) {
            const Result r = CliRun::run(QStringList{"--json", "--port", sim->serialPath()} + line);
            QJsonParseError e;
            // The whole trimmed output must parse as one object; a stray progress line on stdout
            // would break a script and fails here.
            const QJsonDocument doc = QJsonDocument::fromJson(r.out.trimmed(), &e);
            QVERIFY2(e.error == QJsonParseError::NoError && doc.isObject(),
                     qPrintable(line.join(' ') + ": " + r.describe()));
            // Ties the two ways of reporting together: ok is true exactly when the exit code is 0.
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
        const Result ports = CliRun::run({"--json", "ports"});
        QJsonObject entry;
        // The machine may have ports of its own, so the simulator's entry is picked out by path.
        // If it is missing, entry stays empty and the first check after the loop fails.
        for (const QJsonValue &p : QJsonDocument::fromJson(ports.out.trimmed()).object().value("ports").toArray())
            if (p.toObject().value("port").toString() == sim->serialPath())
                entry = p.toObject();
        QVERIFY2(entry.value("gimbal").toBool(), qPrintable(ports.describe()));
        QCOMPARE(entry.value("model").toString(), QStringLiteral("WREN U"));
        QCOMPARE(entry.value("firmware").toString(), QStringLiteral("7.8.1 - Official"));
        QCOMPARE(entry.value("uniqueId").toString(), QStringLiteral("12599 - 20753 - 58 - 8249 - 22617 - 140"));
    }
};

QTEST_MAIN(CliTest)
#include "tst_cli.moc"
