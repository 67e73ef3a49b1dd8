// ostra-cli's files: profiles and parameter files saved from one virtual
// gimbal and loaded into another (serial and UDP), diffs between gimbal and
// files or files alone, standard input and output, and what a load shows
// before it writes.
#include "profiles/ParameterFile.h"
#include "profiles/ProfileStore.h"
#include "session/ParameterTable.h"
#include "sim/GimbalSimulator.h"
#include "support/CliRun.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using CliRun::Result;

namespace {

// The UDP test plants an address under this key and reads it back at the end, so the key has to
// match the one the window itself uses.
const char *const kWindowAddressKey = "Network/IPAddress";

// Binding to port 0 lets the system choose an unused port. The probe socket closes on return, so
// the number is free for the simulator to bind but no longer held for it; start the gimbal right
// after asking.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.localPort();
}

// Reads the simulator's own memory, not the tool's output, so a check built on this does not
// depend on what ostra-cli reports. The value is cut to an int for comparing.
int held(GimbalSimulator &sim, int index)
{
    return int(sim.gimbal()->parameters().value(index));
}

// The result follows the order of the index list, so two results compare position by position only
// when both were made from the same list.
QVector<int> values(GimbalSimulator &sim, const QVector<int> &indexes)
{
    QVector<int> v;
    for (int index : indexes)
        v << held(sim, index);
    return v;
}

// Opening with WriteOnly empties a file of the same name first. The file is flushed and closed
// when f goes out of scope, before a command can read it. The path comes back even if the open
// failed; the run that reads it then shows the problem.
QString writeText(const QString &name, const QByteArray &text)
{
    const QString path = TestEnv::tempRoot() + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

} // namespace

// Each test starts its own virtual gimbal or pair of them, so no parameter value carries over.
// Files do share one temporary root, so each test uses file names of its own. Results are judged
// by exit code and text, by the values the simulator holds, and by its record of received writes.
class CliFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void profileFromOneGimbalIntoAnotherOverUdp()
    {
        {
            // The inner scope matters: the QSettings destructor writes the value to disk, so the
            // commands started below find it there.
            QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Korvel", "Ostra");
            store.setValue(kWindowAddressKey, "192.168.4.1");
        }
        auto a = CliRun::startSim({});
        const quint16 udpPort = freeUdpPort();
        CliRun::SimSetup overUdp;
        // Gimbal b is reached over UDP alone, so the load cannot succeed by way of a serial port.
        overUdp.serial = false;
        overUdp.udp = true;
        overUdp.udpPort = udpPort;
        auto b = CliRun::startSim(overUdp);
        QVERIFY(a && b);
        const QVector<int> order = ParameterTable::profileOrder(false);
        // Adding 7 to a's value, not to a constant, makes these three differ whatever the
        // simulator starts with. They are the three changes the dry run has to report.
        for (int index : {order.at(0), order.at(5), order.at(10)})
            b->gimbal()->changeParameter(index, held(*a, index) + 7);
        // The state before any command touches b, kept to prove later that the dry run changed
        // nothing.
        const QVector<int> bBefore = values(*b, order);
        QVERIFY(values(*a, order) != bBefore);

        const QString file = TestEnv::tempRoot() + QStringLiteral("/saved.xml");
        const Result save = CliRun::run({"--port", a->serialPath(), "params", "save", file});
        QVERIFY2(save.code == 0, qPrintable(save.describe()));
        QVariantList pairs;
        // The list is flat, with two items for each stored row, so its size is halved before it is
        // compared with the number of profile parameters: 20 items would mean 10 rows.
        QVERIFY(ProfileStore::readPairs(file, &pairs)); // the window's profile store reads it
        QCOMPARE(pairs.size() / 2, order.size());

        const QString udp = QStringLiteral("127.0.0.2:%1").arg(udpPort);
        const Result dry = CliRun::run({"--udp", udp, "--json", "params", "load", file, "--dry-run"});
        QVERIFY2(dry.code == 0, qPrintable(dry.describe()));
        const QJsonObject preview = QJsonDocument::fromJson(dry.out).object();
        // A missing or malformed "changes" reads as 0, so broken JSON fails here too.
        QVERIFY2(preview.value("changes").toInt() == 3, dry.out.constData());
        QCOMPARE(preview.value("written").toBool(), false);
        // The report alone is not enough; the gimbal itself must still hold its earlier values.
        QCOMPARE(values(*b, order), bBefore);

        // The address is joined with an equals sign here and given as a separate argument in the
        // dry run, so both spellings of the option are exercised.
        const Result load = CliRun::run({"--udp=" + udp, "params", "load", file}, 120000);
        QVERIFY2(load.code == 0, qPrintable(load.describe()));
        QVERIFY2(load.out.endsWith("loaded and read back\n"), qPrintable(load.describe()));
        // Compares the whole profile, not just the three changed rows, so a load that disturbs
        // another row fails as well.
        QCOMPARE(values(*b, order), values(*a, order));
        // The load waited for its read-back: the gimbal answered a full read after the writes.
        const QStringList log = b->log().lines();
        // The first loop ends with the position of the last write, the second counts requests
        // after it. With writes at entries 40 and 52, counting starts at 53; without a write,
        // lastSet stays -1 and counting starts at 0.
        int lastSet = -1, readsAfter = 0;
        for (int i = 0; i < log.size(); ++i)
            if (log.at(i).contains("PARAM_SET"))
                lastSet = i;
        for (int i = lastSet + 1; i < log.size(); ++i)
            readsAfter += log.at(i).contains("PARAM_REQUEST") ? 1 : 0;
        QVERIFY2(readsAfter >= 10, qPrintable(log.mid(lastSet).join('\n')));

        // A command-line address is not the window's saved Wi-Fi address,
        // and the command listened on a port of its own.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Korvel", "Ostra");
        QCOMPARE(store.value(kWindowAddressKey).toString(), QStringLiteral("192.168.4.1"));
        // A peer port other than 0 shows that the gimbal has heard from a sender; one that differs
        // from udpPort shows that the sender did not use the gimbal's own port number.
        QVERIFY(b->udp()->peerPort() != 0 && b->udp()->peerPort() != udpPort);
    }

    // The full backup: every parameter as NAME VALUE; diffs show exactly
    // what differs; loading it makes the second gimbal hold the first's values.
    void parameterFileRoundTrip()
    {
        auto a = CliRun::startSim({});
        auto b = CliRun::startSim({});
        QVERIFY(a && b);
        const int pitchP = ParameterTable::indexOf("PITCH_P"), trimTilt = ParameterTable::indexOf("TRIM_TILT");
        // The offsets 5 and 3 are the only differences between the two gimbals, and every count of
        // 2 further down rests on them.
        b->gimbal()->changeParameter(pitchP, held(*a, pitchP) + 5);
        b->gimbal()->changeParameter(trimTilt, held(*a, trimTilt) + 3); // no screen shows it; a backup has it

        const QString aFile = TestEnv::tempRoot() + "/a.param";
        const Result save = CliRun::run({"--port", a->serialPath(), "params", "save", aFile});
        // The 90 is written out here, while the row count below is checked against kCount; a table
        // of another size needs this text changed as well.
        QVERIFY2(save.code == 0 && save.out.contains("saved 90 parameters"), qPrintable(save.describe()));
        QFile f(aFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVector<ParameterFile::Entry> entries;
        QString error;
        QVERIFY2(ParameterFile::parse(f.readAll(), &entries, &error), qPrintable(error));
        QCOMPARE(entries.size(), ParameterTable::kCount);
        // Rows are looked up by name, so their order in the file does not matter.
        for (const ParameterFile::Entry &e : entries)
            QCOMPARE(int(e.second), held(*a, ParameterTable::indexOf(e.first)));

        // The gimbal against the file: the two that differ.
        const Result diff = CliRun::run({"--port", b->serialPath(), "params", "diff", aFile});
        QVERIFY2(diff.code == 0, qPrintable(diff.describe()));
        QVERIFY2(diff.out.contains(
                     QStringLiteral("PITCH_P: %1 -> %2\n").arg(held(*a, pitchP)).arg(held(*b, pitchP)).toLatin1()),
                 qPrintable(diff.describe()));
        QVERIFY2(diff.out.contains("TRIM_TILT: ") && diff.out.endsWith("2 difference(s)\n"),
                 qPrintable(diff.describe()));

        // Standard output: the second gimbal's backup; standard input: offline diff.
        const Result dump = CliRun::run({"--port", b->serialPath(), "--format", "param", "params", "save", "-"});
        QVERIFY2(dump.code == 0 && dump.out.startsWith("# Ostra gimbal parameters"), qPrintable(dump.describe()));
        // The dash must mean standard output and not create a file of that name.
        QVERIFY(!QFile::exists("-"));
        // No port is given: the left side is a's file and the right side is b's dump, passed to
        // the command as its input.
        const Result offline = CliRun::run({"--json", "params", "diff", aFile, "-"}, 30000, dump.out);
        QVERIFY2(offline.code == 0, qPrintable(offline.describe()));
        const QJsonObject o = QJsonDocument::fromJson(offline.out.trimmed()).object();
        QCOMPARE(o.value("differences").toInt(), 2);
        QCOMPARE(o.value("right").toString(), QStringLiteral("standard input"));

        // Loading the backup: identity rows are kept, the rest taken.
        const Result load = CliRun::run({"--port", b->serialPath(), "params", "load", "-"}, 120000, dump.out);
        QVERIFY2(load.code == 0 && load.out.contains("0 change(s)"), qPrintable(load.describe()));
        const Result restore = CliRun::run({"--port", b->serialPath(), "params", "load", aFile}, 120000);
        QVERIFY2(restore.code == 0, qPrintable(restore.describe()));
        QVERIFY2(restore.out.contains("2 change(s)"), qPrintable(restore.describe()));
        QCOMPARE(held(*b, pitchP), held(*a, pitchP));
        QCOMPARE(held(*b, trimTilt), held(*a, trimTilt));
    }

    // Other tools' files: the ground-station form, commas, any case; a name
    // the tool does not know is shown and never counted or written.
    void foreignParameterFiles()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        const int pitchP = ParameterTable::indexOf("PITCH_P"), yawP = ParameterTable::indexOf("YAW_P");
        // The rows cover tab-separated columns with the name third and the value fourth, a comma
        // with a lower-case name, and a name missing from the table. The count of 2 expected below
        // also needs starting values other than 31 and 32.
        const QString file = writeText("foreign.params",
                                       "# Onboard parameters for Vehicle 58\n"
                                       "#\n# Vehicle-Id Component-Id Name Value Type\n"
                                       "58\t154\tPITCH_P\t31\t9\n"
                                       "yaw_p,32\n"
                                       "SOME_OTHER_PARAM 7\n");
        const Result r = CliRun::run({"--port", sim->serialPath(), "--json", "params", "load", file}, 120000);
        QVERIFY2(r.code == 0, qPrintable(r.describe()));
        const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed()).object();
        QCOMPARE(o.value("changes").toInt(), 2);
        bool unknownShown = false;
        // Looks through all rows and keeps a match once found, so the position of the unknown row
        // is free.
        for (const QJsonValue &row : o.value("rows").toArray())
            unknownShown = unknownShown
                || (row.toObject().value("name") == "SOME_OTHER_PARAM" && row.toObject().value("kind") == "unknown");
        QVERIFY2(unknownShown, r.out.constData());
        QCOMPARE(held(*sim, pitchP), 31);
        QCOMPARE(held(*sim, yawP), 32);
        QVERIFY(CliRun::paramSets(*sim).filter("SOME_OTHER").isEmpty());

        // The first row is valid and the second is not, so the message must carry the right line
        // number, counted from one. Neither side needs a gimbal.
        const Result bad = CliRun::run({"params", "diff", writeText("bad.param", "PITCH_P 31\nthis is not\n"), file});
        QVERIFY2(bad.code == 1 && bad.err.contains("line 2 is not NAME VALUE"), qPrintable(bad.describe()));
    }

    // A profile through standard output and input; a row the tool does not
    // know is shown, never counted, and does not fail the load.
    void profileThroughStdioWithAnUnknownRow()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        const int pitchP = ParameterTable::indexOf("PITCH_P");
        const Result save = CliRun::run({"--port", sim->serialPath(), "params", "save", "-"});
        QVERIFY2(save.code == 0 && save.out.startsWith("<?xml"), qPrintable(save.describe()));
        QByteArray profile = save.out;
        // This relies on the exact attribute order and spacing of the saved row. The unknown row
        // goes in front of PITCH_P, so the load has to carry on past it to reach the new value 12.
        profile.replace(QStringLiteral("<Params Index=\"PITCH_P\" Value=\"%1\"/>").arg(held(*sim, pitchP)).toUtf8(),
                        "<Params Index=\"NOT_A_PARAM\" Value=\"5\"/><Params Index=\"PITCH_P\" Value=\"12\"/>");
        // If the saved text did not match, replace changes nothing; this stops the test there
        // instead of letting it fail later for an unclear reason.
        QVERIFY(profile.contains("NOT_A_PARAM"));
        const Result dry = CliRun::run({"--port", sim->serialPath(), "params", "load", "-", "--dry-run"}, 60000,
                                       profile);
        QVERIFY2(dry.code == 0 && dry.out.contains("NOT_A_PARAM: ? -> 5 (unknown, not written")
                     && dry.out.contains("1 change(s), nothing written (dry run)"),
                 qPrintable(dry.describe()));
        const Result load = CliRun::run({"--port", sim->serialPath(), "params", "load", "-"}, 120000, profile);
        QVERIFY2(load.code == 0, qPrintable(load.describe()));
        QCOMPARE(held(*sim, pitchP), 12);
        QVERIFY(CliRun::paramSets(*sim).filter("NOT_A_PARAM").isEmpty());
    }

    // A load refuses values the editors refuse before writing any, and
    // --interactive shows the changes before it asks.
    void loadChecksAndAsks()
    {
        auto sim = CliRun::startSim({});
        QVERIFY(sim);
        // The valid row comes first on purpose: a load that checked each value just before writing
        // it would already have sent PITCH_P.
        const QString bad = writeText("bad-values.param", "PITCH_P 31\nYAW_P 99999\n");
        const Result refused = CliRun::run({"--port", sim->serialPath(), "params", "load", bad});
        QVERIFY2(refused.code == 1 && refused.err.contains("nothing written: YAW_P=99999: YAW_P takes 0 to 65535"),
                 qPrintable(refused.describe()));
        QVERIFY(CliRun::paramSets(*sim).isEmpty());

        const QString good = writeText("ask.param", "PITCH_P 31\n");
        QByteArray out, err, shownBeforeQuestion;
        // The callback returns false until the question has appeared. Text is collected across
        // calls because the prompt may arrive in pieces, such as "[y/" and then "N]".
        const Result declined = CliRun::run({"--port", sim->serialPath(), "--interactive", "params", "load", good},
                                            60000, QByteArray(), [&](QProcess &p) {
                                                out += p.readAllStandardOutput();
                                                err += p.readAllStandardError();
                                                if (!err.contains("[y/N]"))
                                                    return false;
                                                // A copy taken before the answer is sent, so the
                                                // check below cannot be satisfied by anything
                                                // printed after it.
                                                shownBeforeQuestion = out;
                                                p.write("n\n");
                                                return true;
                                            });
        // Declining counts as a failed run with exit code 1, not as a quiet success.
        QVERIFY2(declined.code == 1 && declined.err.contains("not confirmed"), qPrintable(declined.describe()));
        QVERIFY2(shownBeforeQuestion.contains("PITCH_P: ") && shownBeforeQuestion.contains("1 change(s)"),
                 shownBeforeQuestion.constData());
        QVERIFY(CliRun::paramSets(*sim).isEmpty());
    }
};

QTEST_MAIN(CliFilesTest)
#include "tst_cli_files.moc"
