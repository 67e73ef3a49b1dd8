// What a profile would change before it is loaded: each pair against the
// values the gimbal model holds, through the parameter catalogue, the rule of what a profile
// may carry, and the store's two-step load that hands over what was shown.
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "profiles/ExportSettings.h"
#include "profiles/ProfileCarryRule.h"
#include "profiles/ProfileChangePreview.h"
#include "profiles/ProfileStore.h"
#include "session/ParameterTable.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace StoreTestEnv;

namespace {

// The path ends in a slash so that a file name can be appended directly. The store reads from here
// when previewProfile gets an empty second argument.
QString userFolder()
{
    return appDataFolder() + QStringLiteral("/user_profiles/");
}
// previewWREN_profile takes a bare file name and looks it up in this folder.
QString wrenFolder()
{
    return appDataFolder() + QStringLiteral("/Wren_U_Profiles/");
}
// Lies outside the application's data folder and stands for a folder that the caller of
// previewProfile names.
QString scratch()
{
    return TestEnv::tempRoot() + QStringLiteral("/scratch/");
}

// Turns name, value, name, value into the variant list that compare() takes. The length is not
// checked here, which lets the odd-list case through to the code under test.
QVariantList pairs(const QStringList &flat)
{
    QVariantList out;
    for (const QString &s : flat)
        out << s;
    return out;
}

// The way back from pairs(), so that a handed-over list can be compared as plain texts.
QStringList texts(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << v.toString();
    return out;
}

// A gimbal that reported a few values, as it holds them.
const Gimbal *heldGimbal()
{
    // Built on the first call and then shared by the tests as const. It is kept until the process
    // ends, so a lookup or store that refers to it cannot outlive it.
    static const Gimbal *gimbal = [] {
        auto *g = new Gimbal;
        g->setConnected(true);
        // The expected rows below are worked out from these values: 0x85 is 133 and 0x1321 is
        // 4897, as the "all agree" case writes them. YAW_P and IMU_RATE are left out on purpose of
        // the table's "not reported yet" case, so adding them would change results.
        const QList<QPair<const char *, float>> held = {
            {"PITCH_P", 40.0f},          {"ROLL_P", 40.7f},         {"SBUS_PITCH_CHAN", 2.0f},
            {"JOY_AXIS", float(0x85)},   {"SERIAL_NUMBER", 140.0f}, {"BAUDRATE_COM2", 115200.0f},
            {"BAUDRATE_COM4", 57600.0f}, {"RADIO_TYPE", 1.0f},      {"SKIP_GYRO_CALIB", float(0x1321)},
        };
        for (const auto &h : held)
            g->parameterReceived(ParameterTable::indexOf(QLatin1String(h.first)), h.second);
        return g;
    }();
    return gimbal;
}

ProfileChangePreview::CurrentValue gimbalValues()
{
    return ProfileChangePreview::ofGimbal(heldGimbal());
}

// name:current:profile:kind per row, joined by spaces.
QString describe(const ProfileChangePreview &p)
{
    // Reads the rows out of the variant map, which puts its key names under test as well. A value
    // the gimbal has not reported leaves its place empty, as in "YAW_P::10:change".
    QStringList rows;
    const QVariantList shown = p.toVariantMap().value("rows").toList();
    for (const QVariant &r : shown) {
        const QVariantMap m = r.toMap();
        rows << m.value("name").toString() + ":" + m.value("current").toString() + ":" + m.value("profile").toString()
                + ":" + m.value("kind").toString();
    }
    return rows.join(' ');
}

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Writes a flat name and value list as a profile document. The texts go in unescaped, so they must
// not hold quotes, ampersands or angle brackets. A last name without a value is left out.
QByteArray profileOf(const QStringList &flat)
{
    QByteArray doc = kHeader + "<OstraProfiles>\n";
    for (int i = 0; i + 1 < flat.size(); i += 2)
        doc += "    <Params Index=\"" + flat.at(i).toUtf8() + "\" Value=\"" + flat.at(i + 1).toUtf8() + "\"/>\n";
    return doc + "</OstraProfiles>\n";
}

} // namespace

class ProfileChangePreviewTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
    }

    void init()
    {
        // Clears the folders that the tests fill, so a profile or an export from one test cannot
        // be found by the next. Only the scratch folder is made again here.
        removeTree(appDataFolder());
        removeTree(desktopFolder());
        removeTree(scratch());
        QDir().mkpath(scratch());
    }

    // The carry values travel as int, so that the table column and the comparison work on a plain
    // type.
    void carryRuleFollowsTheCatalogue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("carry");
        QTest::newRow("serial number") << "SERIAL_NUMBER" << int(ProfileCarryRule::Carry::Never);
        QTest::newRow("COM2") << "BAUDRATE_COM2" << int(ProfileCarryRule::Carry::AskFirst);
        QTest::newRow("COM4") << "BAUDRATE_COM4" << int(ProfileCarryRule::Carry::AskFirst);
        QTest::newRow("stiffness") << "PITCH_P" << int(ProfileCarryRule::Carry::Always);
        // The word RATE in a name does not make it a baud rate: this one is carried without
        // asking.
        QTest::newRow("rate beside them") << "STATUS_RATE" << int(ProfileCarryRule::Carry::Always);
        // A name the catalogue does not know is never written, whatever it resembles.
        QTest::newRow("case matters") << "serial_number" << int(ProfileCarryRule::Carry::Never);
        QTest::newRow("unknown name") << "NOT_A_PARAM" << int(ProfileCarryRule::Carry::Never);
    }
    void carryRuleFollowsTheCatalogue()
    {
        QFETCH(QString, name);
        QFETCH(int, carry);
        QCOMPARE(int(ProfileCarryRule::of(name)), carry);
    }

    // Which pairs show as a change, with what the gimbal holds now.
    void previewRows_data()
    {
        // handOver is the flat pair list. rows is the text that describe() should give, empty when
        // no row is to be shown. changes counts the baud rates too, and baudRates tells how many
        // of them there are.
        QTest::addColumn<QStringList>("handOver");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("baudRates");
        QTest::newRow("all agree") << QStringList{"PITCH_P",    "40", "SBUS_PITCH_CHAN", "2",   "JOY_AXIS", "133",
                                                  "RADIO_TYPE", "1",  "SKIP_GYRO_CALIB", "4897"}
                                   << "" << 0 << 0;
        // ROLL_P is held as the float 40.7f, which is not exactly 40.7, yet the text "40.7" has to
        // count as equal. Only PITCH_P becomes a row.
        QTest::newRow("one stiffness") << QStringList{"PITCH_P", "55", "ROLL_P", "40.7"} << "PITCH_P:40:55:change" << 1
                                       << 0;
        // 40.7 against 40 is a real change. Comparing whole numbers would hide it.
        QTest::newRow("fraction on the gimbal") << QStringList{"ROLL_P", "40"} << "ROLL_P:40.7:40:change" << 1 << 0;
        // Both sides are raw channel numbers, so 2 and 0 are shown as they are, with no shift by
        // one.
        QTest::newRow("channel counted as the gimbal counts")
            << QStringList{"SBUS_PITCH_CHAN", "0"} << "SBUS_PITCH_CHAN:2:0:change" << 1 << 0;
        QTest::newRow("serial number is kept, not counted")
            << QStringList{"SERIAL_NUMBER", "42"} << "SERIAL_NUMBER:140:42:kept" << 0 << 0;
        QTest::newRow("same serial number is no row") << QStringList{"SERIAL_NUMBER", "140"} << "" << 0 << 0;
        // COM4 already holds 57600 and gives no row. COM2 goes from 115200 to 57600 and is counted
        // in both numbers.
        QTest::newRow("baud rate asks") << QStringList{"BAUDRATE_COM2", "57600", "BAUDRATE_COM4", "57600"}
                                        << "BAUDRATE_COM2:115200:57600:baudrate" << 1 << 1;
        // With no current value there is nothing to agree with, so the pair counts as a change.
        QTest::newRow("not reported yet") << QStringList{"YAW_P", "10"} << "YAW_P::10:change" << 1 << 0;
        QTest::newRow("unknown name is no change") << QStringList{"NOT_A_PARAM", "1", "PITCH_P", "41"}
                                                   << "NOT_A_PARAM::1:unknown PITCH_P:40:41:change" << 1 << 0;
        // Names match by exact case: pitch_p is as unknown as NOT_A_PARAM and does not pick up the
        // 40 held for PITCH_P.
        QTest::newRow("only unknown names: nothing to change")
            << QStringList{"NOT_A_PARAM", "1", "pitch_p", "9"} << "NOT_A_PARAM::1:unknown pitch_p::9:unknown" << 0 << 0;
        // A text that is no number is shown as a row but not counted, since it cannot be written.
        QTest::newRow("value not a number") << QStringList{"PITCH_P", "abc"} << "PITCH_P:40:abc:skipped" << 0 << 0;
        QTest::newRow("odd list drops the last name")
            << QStringList{"PITCH_P", "41", "ROLL_P"} << "PITCH_P:40:41:change" << 1 << 0;
        QTest::newRow("file order kept") << QStringList{"JOY_AXIS", "5", "PITCH_P", "1"}
                                         << "JOY_AXIS:133:5:change PITCH_P:40:1:change" << 2 << 0;
    }
    void previewRows()
    {
        QFETCH(QStringList, handOver);
        QFETCH(QString, rows);
        QFETCH(int, changes);
        QFETCH(int, baudRates);
        // Compares in memory, with no file or store involved, so a failure here lies in the
        // comparison itself.
        const ProfileChangePreview p = ProfileChangePreview::compare(pairs(handOver), gimbalValues());
        QVERIFY(p.readable());
        QCOMPARE(describe(p), rows);
        QCOMPARE(p.changeCount(), changes);
        QCOMPARE(p.baudRateChangeCount(), baudRates);
        // Follows the change count and not the number of rows: a list with only kept, skipped or
        // unknown rows still has nothing to change.
        QCOMPARE(p.nothingToChange(), changes == 0);
        QCOMPARE(p.toVariantMap().value("nothingToChange").toBool(), changes == 0);
    }

    // The argument of handOver() says whether baud rates go along. SERIAL_NUMBER is left out
    // either way because the gimbal keeps its own, and ROLL_P because "x" is no number. IMU_RATE
    // goes out although the gimbal has not reported it.
    void handOverFollowsTheRule()
    {
        const QStringList flat{"PITCH_P", "55", "SERIAL_NUMBER", "42",    "BAUDRATE_COM2", "57600",
                               "ROLL_P",  "x",  "BAUDRATE_COM4", "57600", "IMU_RATE",      "10"};
        const ProfileChangePreview p = ProfileChangePreview::compare(pairs(flat), gimbalValues());
        QCOMPARE(texts(p.handOver(false)), (QStringList{"PITCH_P", "55", "IMU_RATE", "10"}));
        // BAUDRATE_COM4 already holds 57600: a value the gimbal has is not written again.
        QCOMPARE(texts(p.handOver(true)), (QStringList{"PITCH_P", "55", "BAUDRATE_COM2", "57600", "IMU_RATE", "10"}));
        // The count includes the baud rate: PITCH_P, BAUDRATE_COM2 and IMU_RATE make 3, while
        // handOver(false) gives two pairs.
        QCOMPARE(p.toVariantMap().value("pairs").toInt(), 3);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("error"); // what the dialog tells the user
        QTest::newRow("missing") << QByteArray() << false << "cannot open";
        QTest::newRow("empty") << QByteArray() << true << "line 1";
        // Well-formed XML, but without a single pair it is refused like a broken file, with a
        // reason of its own.
        QTest::newRow("no pair") << kHeader + "<OstraProfiles/>" << true << "holds no parameter";
        // The length is given because the first byte is zero. Without it the array would end there
        // and repeat the empty case.
        QTest::newRow("binary") << QByteArray("\x00\xff\x13<\x01", 5) << true << "line 1";
        // 6 of 47 values must not go out as if the profile were whole.
        QTest::newRow("cut after a few pairs")
            << kHeader + "<OstraProfiles>\n    <Params Index=\"PITCH_P\" Value=\"55\"/>\n    <Params Ind" << true
            << "line 4, column";
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(QString, error);
        // The missing case writes nothing, so the name leads to no file at all.
        if (present)
            QVERIFY(writeFile(userFolder() + "bad.xml", content));
        ProfileStore store;
        QSignalSpy data(&store, &ProfileStore::dataToWriteToBoard);
        const QVariantMap shown = store.previewProfile("bad.xml", QString());
        QCOMPARE(shown.value("readable").toBool(), false);
        // A file that cannot be read yields no changes either, but it must not look like a profile
        // that already matches the gimbal.
        QCOMPARE(shown.value("nothingToChange").toBool(), false);
        QVERIFY2(shown.value("error").toString().contains(error), qPrintable(shown.value("error").toString()));
        // After a failed preview there is nothing to load, even with baud rates allowed, and the
        // signal that carries data to the board stays silent.
        QVERIFY(!store.loadPreviewed(true));
        QCOMPARE(data.count(), 0);
    }

    void summaryCountsEachKind_data()
    {
        QTest::addColumn<QStringList>("handOver");
        QTest::addColumn<QString>("summary");
        // One change is written in the singular, while the next case has the plural.
        QTest::newRow("one change") << QStringList{"PITCH_P", "55"} << "1 change";
        // The summary counts baud rates apart from the other changes: PITCH_P and ROLL_P make the
        // 2 changes, COM2 and COM4 the 2 baud rates. changeCount() would put the four together.
        QTest::newRow("every kind, counted")
            << QStringList{"PITCH_P", "55",  "BAUDRATE_COM2", "57600", "ROLL_P",        "1",   "SERIAL_NUMBER", "42",
                           "YAW_P",   "abc", "NOT_ONE",       "1",     "BAUDRATE_COM4", "9600"}
            << "2 changes, 2 baud rates (asked next), 1 kept as the gimbal has it, 1 skipped (not a number), "
               "1 skipped (not a parameter of this gimbal)";
        QTest::newRow("only a kept row") << QStringList{"SERIAL_NUMBER", "42"} << "1 kept as the gimbal has it";
        // PITCH_P already holds 40, so there is no row and the summary is empty.
        QTest::newRow("nothing") << QStringList{"PITCH_P", "40"} << "";
    }
    void summaryCountsEachKind()
    {
        QFETCH(QStringList, handOver);
        QFETCH(QString, summary);
        const ProfileChangePreview p = ProfileChangePreview::compare(pairs(handOver), gimbalValues());
        QCOMPARE(p.summary(), summary);
        QCOMPARE(p.toVariantMap().value("summary").toString(), summary);
    }

    // The two-step load reads the folder it is given and hands over what was
    // shown, once.
    void storeLoadsWhatWasShown()
    {
        // Against the held values this gives three rows: PITCH_P 40 to 55, SERIAL_NUMBER kept at
        // 140, and COM2 115200 to 9600. ROLL_P agrees and has none. The changes are 2, one of them
        // a baud rate.
        QVERIFY(
            writeFile(userFolder() + "p.xml",
                      profileOf({"PITCH_P", "55", "SERIAL_NUMBER", "7", "BAUDRATE_COM2", "9600", "ROLL_P", "40.7"})));
        // The same file name with another value, so that 66 in a row proves which folder was read.
        QVERIFY(writeFile(scratch() + "fw/p.xml", profileOf({"PITCH_P", "66"})));
        QVERIFY(writeFile(wrenFolder() + "w_Cam_Lens.xml", profileOf({"YAW_P", "3"})));

        ProfileStore store;
        store.setGimbal(heldGimbal());
        // Listens before the first load, so the counts below cover each hand-over of this store.
        QSignalSpy data(&store, &ProfileStore::dataToWriteToBoard);
        QVariantMap shown = store.previewProfile("p.xml", QString());
        QCOMPARE(shown.value("readable").toBool(), true);
        QCOMPARE(shown.value("changes").toInt(), 2);
        QCOMPARE(shown.value("baudRateChanges").toInt(), 1);
        QCOMPARE(shown.value("rows").toList().size(), 3);
        // The file changes after it was shown: what was shown goes out.
        QVERIFY(writeFile(userFolder() + "p.xml", profileOf({"PITCH_P", "1"})));
        // The pairs come from the preview kept in the store and not from the file, which now says
        // 1. With false the baud rate stays behind.
        QVERIFY(store.loadPreviewed(false));
        QCOMPARE(data.count(), 1);
        // ROLL_P already holds 40.7: only the change goes out.
        QCOMPARE(texts(data.last().at(0).toList()), (QStringList{"PITCH_P", "55"}));
        // A load uses the preview up. A second one is refused and sends nothing, so a repeated
        // call cannot write the values twice.
        QVERIFY(!store.loadPreviewed(false));
        QCOMPARE(data.count(), 1);

        // A folder comes with the entry as the path of a file in it.
        shown = store.previewProfile("p.xml", scratch() + "fw/other.xml");
        QCOMPARE(shown.value("rows").toList().value(0).toMap().value("profile").toString(), QStringLiteral("66"));
        // Cancelling drops the kept preview, so the load after it has nothing to hand over.
        store.cancelPreview();
        QVERIFY(!store.loadPreviewed(true));

        shown = store.previewWREN_profile("w_Cam_Lens.xml");
        // YAW_P has not been reported by this gimbal, so its single pair counts as a change.
        QCOMPARE(shown.value("changes").toInt(), 1);
        QVERIFY(store.loadPreviewed(true));
        QCOMPARE(texts(data.last().at(0).toList()), (QStringList{"YAW_P", "3"}));

        // Names that would leave the folder are not read.
        QCOMPARE(store.previewProfile("../p.xml", QString()).value("readable").toBool(), false);
    }

    // The export reports whether its files were written.
    void exportReportsTheOutcome()
    {
        // A gimbal of its own, because the export needs a value for each parameter and the shared
        // one holds only a few.
        Gimbal gimbal;
        gimbal.setConnected(true);
        for (int index = 0; index < ParameterTable::kCount; ++index)
            gimbal.parameterReceived(index, 1);
        ProfileStore store;
        store.setGimbal(&gimbal);
        ExportSettings csv;
        csv.setGimbal(&gimbal);
        // The two exports report in different ways: ExportSettings through its return value, the
        // store through this signal, whose first argument tells whether it worked.
        QSignalSpy done(&store, &ProfileStore::signalCreateFileDesktop);
        QVERIFY(csv.createFile());
        store.addNewProfileDesktop("Wren U---camera---len---58---AB---1.2.3");
        QCOMPARE(done.last().at(0).toBool(), true);

        // A desktop that cannot hold folders or files.
        removeTree(desktopFolder());
        QVERIFY(writeFile(desktopFolder(), "not a folder"));
        ExportSettings blocked;
        blocked.setGimbal(&gimbal);
        QVERIFY(!blocked.createFile());
        store.addNewProfileDesktop("Wren U---camera---len---58---AB---1.2.3");
        // One signal for each call, so the failed attempt is reported too and not just left
        // unanswered.
        QCOMPARE(done.count(), 2);
        QCOMPARE(done.last().at(0).toBool(), false);
        QCOMPARE(readFile(desktopFolder()), QByteArray("not a folder"));
        // A regular file stands at the folder's path here, so it is removed as a file.
        QFile::remove(desktopFolder());
    }
};

QTEST_GUILESS_MAIN(ProfileChangePreviewTest)
#include "tst_profilechangepreview.moc"
