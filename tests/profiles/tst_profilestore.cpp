// The profile store against real files in the test's own data and desktop
// folders: byte-exact profiles, the name rules, loading, importing, removing,
// the name list, the remembered import folder and bad input.
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "profiles/ProfileReader.h"
#include "profiles/ProfileStore.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <unistd.h>

using namespace StoreTestEnv;

namespace {

// Where the store keeps the user's own profiles, together with the name list file profileList.xml.
QString userFolder()
{
    return appDataFolder() + QStringLiteral("/user_profiles/");
}
// The folder loadWREN_profile() reads from; a test has to put files there itself.
QString wrenFolder()
{
    return appDataFolder() + QStringLiteral("/Wren_U_Profiles/");
}
// Exports land here, on the desktop and apart from the store's data, so init() has to clear it
// separately.
QString exportFolder()
{
    return desktopFolder() + QStringLiteral("/KorvelProfile/");
}
// Working space for source files of loads and imports. It lies outside the store's own folders, so
// a listing of those shows only what the store made.
QString scratch()
{
    return TestEnv::tempRoot() + QStringLiteral("/scratch/");
}

// Every parameter holds its golden value, with a negative offset and a
// remote channel of 1 (0 on the gimbal) for the rows that need them.
void fillGimbal(Gimbal &gimbal)
{
    // The loop gives every parameter a value, which a save requires. The two special values have
    // to come after it, since a later parameterReceived() for the same index replaces the earlier
    // value.
    gimbal.setConnected(true);
    for (int index = 0; index < ParameterTable::kCount; ++index)
        gimbal.parameterReceived(index, goldenValue(ParameterTable::nameAt(index)));
    gimbal.parameterReceived(ParameterTable::indexOf(QStringLiteral("RC_PITCH_TRIM")), -12.0f);
    gimbal.parameterReceived(ParameterTable::indexOf(QStringLiteral("SBUS_PITCH_CHAN")), 0.0f);
}

// Turns handed-over variants into text and marks those that are not strings. A number 5 becomes
// the two entries "<not text>" and "5", so a list with the right digits but the wrong type still
// fails a comparison.
QStringList texts(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list) {
        if (v.type() != QVariant::String)
            out << QStringLiteral("<not text>");
        out << v.toString();
    }
    return out;
}

// Looks at the latest emission only, so callers check the spy's count as well. The marker text
// keeps "no signal" apart from a signal that carried an empty list, which is a valid result for a
// file without known parameters.
QStringList lastHandOver(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QStringList{QStringLiteral("<nothing emitted>")} : texts(spy.last().at(0).toList());
}

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A small profile, told apart from another by its tilt stiffness.
QByteArray profileWithTilt(int value)
{
    return kHeader + "<OstraProfiles>\n    <Params Index=\"PITCH_P\" Value=\"" + QByteArray::number(value)
        + "\"/>\n</OstraProfiles>\n";
}

} // namespace

// Each test builds its own ProfileStore on the stack and lends it the gimbal owned here. That
// store is gone when the test returns, before the next init() replaces the gimbal, so no store is
// left with a dangling pointer. Several tests make a second store to prove that something was read
// from disk and not from memory.
class ProfileStoreTest : public QObject
{
    Q_OBJECT
    QScopedPointer<Gimbal> m_gimbal;
private slots:
    void initTestCase()
    {
        // init() deletes whole folders, so the run stops here unless it is isolated: when
        // initTestCase() fails, Qt Test runs none of the test functions.
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
        // QSignalSpy can record an argument only if its type is registered with the meta-object
        // system; the name list signal carries this one.
        qRegisterMetaType<QList<QString>>();
    }

    void init()
    {
        // Every value read, as a save needs it.
        m_gimbal.reset(new Gimbal);
        // A full gimbal is the default. Tests about unknown values replace it with an emptier one
        // before they create their store.
        fillGimbal(*m_gimbal);
        removeTree(appDataFolder());
        removeTree(exportFolder());
        removeTree(scratch());
        // Recreated empty because hugeProfileIsRefusedUnread() opens its file with a plain QFile,
        // which does not create folders.
        QDir().mkpath(scratch());
    }

    void savedProfileIsByteExact()
    {
        // A longer file of the same name is replaced completely.
        QVERIFY(writeFile(userFolder() + "p.xml", QByteArray(10000, 'x')));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QVERIFY(store.saveXML(QStringLiteral("p")));
        QCOMPARE(readFile(userFolder() + "p.xml"), readFile(sourceData("profiles", "profile_filled.xml")));
        // Nothing else may be left in the folder: no temporary file, and no name list, as
        // saveXML() does not write one.
        QCOMPARE(filesBelow(userFolder()), QStringList{"p.xml"});
    }

    // Values not read (a read running or failed) are never saved as
    // placeholders that a later load would write: the save and the export
    // refuse, and an existing file stays as it was.
    void saveWithUnknownValuesWritesNothing()
    {
        // Replaces the full gimbal from init() by one that has reported PITCH_P only.
        m_gimbal.reset(new Gimbal);
        m_gimbal->setConnected(true);
        m_gimbal->parameterReceived(ParameterTable::indexOf("PITCH_P"), 5);
        QVERIFY(writeFile(userFolder() + "p.xml", "old"));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy refused(&store, &ProfileStore::profileSaveRefused);
        QSignalSpy desktop(&store, &ProfileStore::signalCreateFileDesktop);
        QVERIFY(!store.saveXML(QStringLiteral("p")));
        QVERIFY(!store.addNewProfile(QStringLiteral("q")));
        store.addNewProfileDesktop(QStringLiteral("e"));
        QCOMPARE(readFile(userFolder() + "p.xml"), QByteArray("old"));
        QCOMPARE(filesBelow(userFolder()), QStringList{"p.xml"});
        QVERIFY(filesBelow(exportFolder()).isEmpty());
        // Only the export reports through this signal, once and with false, so its dialog learns
        // that no file was made.
        QCOMPARE(desktop.count(), 1);
        QCOMPARE(desktop.at(0).at(0).toBool(), false);
        // One refusal for each of the three attempts: saveXML(), addNewProfile() and the export.
        QCOMPARE(refused.count(), 3);
        // PITCH_P is known and ROLL_P comes next in the profile's order, so the message must name
        // ROLL_P.
        QVERIFY2(refused.at(0).at(0).toString().contains("ROLL_P"), qPrintable(refused.at(0).at(0).toString()));
    }

    // The export writes to the desktop folder and answers through signalCreateFileDesktop, so both
    // the bytes and the flag are checked.
    void exportIsByteExactAndSignalled()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy done(&store, &ProfileStore::signalCreateFileDesktop);
        // Six fields joined by "---". The last one contains dots, and ".xml" must still be
        // appended after it, not put in place of ".67".
        const QString name = QStringLiteral("Egret---camera---len---4---0011AABBCCDD2233---7.8.67");
        store.addNewProfileDesktop(name);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(readFile(exportFolder() + name + ".xml"), readFile(sourceData("profiles", "export_filled.xml")));
        // An export is not also a saved profile, so the user's folder gets no copy.
        QVERIFY(!QFile::exists(userFolder() + name + ".xml"));
    }

    // Each row gives a name and the one file it must produce. Only a lower-case ".xml" at the very
    // end counts as the suffix and is not doubled; anywhere else it is part of the name and
    // another ".xml" follows.
    void saveNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "a"
                               << "a.xml";
        QTest::newRow("with .xml") << "a.xml"
                                   << "a.xml";
        QTest::newRow("upper-case XML") << "a.XML"
                                        << "a.XML.xml";
        // Stored without the suffix it would never be listed.
        QTest::newRow(".xml inside") << "b.xml.bak"
                                     << "b.xml.bak.xml";
        QTest::newRow(".xml in a display name") << "v2.xml rig---Cam---35mm---4---0011AABB---7.8.67"
                                                << "v2.xml rig---Cam---35mm---4---0011AABB---7.8.67.xml";
        QTest::newRow("double dots inside") << "a..b"
                                            << "a..b.xml";
        QTest::newRow("six fields") << "Mine---Cam 1---35mm---4---0011AABB---7.8.67"
                                    << "Mine---Cam 1---35mm---4---0011AABB---7.8.67.xml";
    }
    void saveNameRule()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        store.saveXML(name);
        // Comparing the whole listing proves the right name and also that no second file appeared.
        QCOMPARE(filesBelow(userFolder()), QStringList{file});
    }

    // The name a save composes reads back field by field, as the lists show it.
    void composedNameReadsBack()
    {
        // 0x3A is 58 in decimal, and the name carries the model as "58".
        m_gimbal->setIdentity(0x3A, 154, 0);
        // The blanks around the dashes are dropped in the file name: "12599 - 20753" becomes
        // "12599-20753". Single dashes do not clash with the "---" between fields.
        m_gimbal->setUniqueId(QStringLiteral("12599 - 20753 - 58 - 8249 - 22617 - 140"));
        m_gimbal->parameterReceived(ParameterTable::indexOf("VERSION_X"), 7);
        m_gimbal->parameterReceived(ParameterTable::indexOf("VERSION_Y"), 10);
        // The stored value is 130, yet the name ends in 2: the bit worth 0x80 is not part of the
        // version number shown, which gives 7.10.2.
        m_gimbal->parameterReceived(ParameterTable::indexOf("VERSION_Z"), 0x80 + 2);
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        const QString name = store.profileFileName(QStringLiteral("Hills"), QStringLiteral("Alpha 7"),
                                                   QStringLiteral("24mm"));
        QCOMPARE(name, QStringLiteral("Hills---Alpha 7---24mm---58---12599-20753-58-8249-22617-140---7.10.2"));
        QVERIFY(store.saveXML(name));
        // The name is taken from the disk and not from the variable above, so the fields are read
        // from what the save really produced, suffix included.
        const QString file = filesBelow(userFolder()).value(0);
        QCOMPARE(store.displayName(file), QStringLiteral("Hills"));
        const QVariantMap fields = store.nameFields(file);
        QCOMPARE(fields.value("camera").toString(), QStringLiteral("Alpha 7"));
        QCOMPARE(fields.value("lens").toString(), QStringLiteral("24mm"));
        QCOMPARE(fields.value("model").toString(), QStringLiteral("58"));
        // The suffix follows the last field in the file name and must not end up in the version.
        QCOMPARE(fields.value("firmware").toString(), QStringLiteral("7.10.2"));
    }

    // Names with fewer than six fields must still give something to show. A name without a
    // separator is shown whole, suffix included. With two fields the second is the camera and
    // keeps its ".xml", while the missing fields come back empty.
    void nameFields_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("six fields") << "A---B---C---4---U---1.2.3.xml"
                                    << "A"
                                    << "B"
                                    << "1.2.3";
        QTest::newRow("plain file") << "profile3.xml"
                                    << "profile3.xml"
                                    << ""
                                    << "";
        QTest::newRow("short") << "X---Cam.xml"
                               << "X"
                               << "Cam.xml"
                               << "";
    }
    void nameFields()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QFETCH(QString, camera);
        QFETCH(QString, firmware);
        // No gimbal is set, as taking a name apart needs only the text.
        ProfileStore store;
        QCOMPARE(store.displayName(file), shown);
        QCOMPARE(store.nameFields(file).value("camera").toString(), camera);
        QCOMPARE(store.nameFields(file).value("firmware").toString(), firmware);
    }

    // A typed field holding the separator would shift every field after it.
    void nameFieldAccepts_data()
    {
        // A field may be empty and may hold up to two dashes in a row. Three dashes would be read
        // as a field boundary, and a slash would turn the file name into a path.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Cam 1" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("separator") << "a---b" << false;
        QTest::newRow("two dashes") << "a--b" << true;
        QTest::newRow("backslash") << "a\\b" << true;
    }
    void nameFieldAccepts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(ProfileStore().nameFieldAccepts(text), accepted);
    }

    void loadHandsOverPairsInFileOrder()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy spy(&store, &ProfileStore::dataToWriteToBoard);
        // Reads the reference file that savedProfileIsByteExact() compares against, so saving and
        // loading are held to the same document.
        store.loadXML(QStringLiteral("profile_filled.xml"), sourceData("profiles", QString()));
        QCOMPARE(spy.count(), 1);
        const QStringList got = lastHandOver(spy);
        // 47 rows less the serial-number code and the two baud rates, which a
        // load nobody confirmed never carries.
        QCOMPARE(got.size(), 88);
        QCOMPARE(got.mid(0, 4), (QStringList{"PITCH_P", "19", "ROLL_P", "20"}));
        // A stretch from the middle, with a negative number whose sign must survive.
        QCOMPARE(got.mid(38, 6), (QStringList{"RC_PITCH_TRIM", "-12", "RC_ROLL_TRIM", "45", "SBUS_MODE_CHAN", "60"}));
        QCOMPARE(got.mid(78, 4), (QStringList{"TRAVEL_MAX_ROLL", "41", "STATUS_RATE", "165"}));
        // Position 86 is the 44th and last pair; mid(86) also fails if anything follows it.
        QCOMPARE(got.mid(86), (QStringList{"IMU_RATE", "168"}));
        QVERIFY(!got.contains("SERIAL_NUMBER"));
        QVERIFY(!got.contains("BAUDRATE_COM2") && !got.contains("BAUDRATE_COM4"));
    }

    void saveThenLoadRoundTrip()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        store.addNewProfile(QStringLiteral("round"));
        QSignalSpy spy(&store, &ProfileStore::dataToWriteToBoard);
        // An empty URL means the user's own folder, the place where addNewProfile() has just
        // saved.
        store.loadXML_URL(QStringLiteral("round.xml"), QString());
        const QStringList got = lastHandOver(spy);
        QCOMPARE(got.size(), 88);
        // 0 is the value fillGimbal() set for this channel. It has to come back as "0" and must
        // not be dropped as if it were empty.
        QCOMPARE(got.mid(44, 2), (QStringList{"SBUS_PITCH_CHAN", "0"}));
        QVERIFY(!got.contains("NPOLES_PITCH"));
    }

    // Which file a load reads, for the forms of folder and URL the screens pass.
    void loadFolderHandling_data()
    {
        // In the second column %S stands for the scratch folder, and a leading "url:" asks for a
        // file URL made from the rest. The third column is the letter of the folder that must be
        // read.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder without slash") << "loadXML"
                                              << "%S"
                                              << "S";
        QTest::newRow("folder with slash") << "loadXML"
                                           << "%S/"
                                           << "S";
        // The URL names other.xml, but the name argument decides the file: only the folder is
        // taken from the URL, so p.xml next to it is loaded.
        QTest::newRow("url of another file") << "loadXML_URL"
                                             << "%S/other.xml"
                                             << "S";
        QTest::newRow("file url") << "loadXML_URL"
                                  << "url:%S/other.xml"
                                  << "S";
        QTest::newRow("empty url") << "loadXML_URL"
                                   << ""
                                   << "U";
        QTest::newRow("wren folder") << "loadWREN_profile"
                                     << ""
                                     << "W";
    }
    void loadFolderHandling()
    {
        QFETCH(QString, call);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        // The folder read shows in the value: S 1, U 2, W 3.
        const auto profile = [](const char *marker) {
            // The position in "SUW" plus one is the value written: "U" is at index 1 and gives 2.
            // The expected value at the end of the test is worked out the same way.
            const QByteArray value = QByteArray::number(QByteArray("SUW").indexOf(marker) + 1);
            return kHeader + "<OstraProfiles>\n    <Params Index=\"PITCH_P\" Value=\"" + value
                + "\"/>\n</OstraProfiles>\n";
        };
        // All three folders hold a p.xml, so reading the wrong one still succeeds and shows up as
        // a wrong number, not as a missing file.
        QVERIFY(writeFile(scratch() + "p.xml", profile("S")));
        QVERIFY(writeFile(userFolder() + "p.xml", profile("U")));
        QVERIFY(writeFile(wrenFolder() + "p.xml", profile("W")));
        QString arg = where;
        // cleanPath() removes the trailing slash that scratch() ends with, so the row alone
        // decides whether the folder is passed with one.
        arg.replace(QStringLiteral("%S"), QDir::cleanPath(scratch()));
        if (arg.startsWith(QStringLiteral("url:")))
            arg = QUrl::fromLocalFile(arg.mid(4)).toString();

        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy spy(&store, &ProfileStore::dataToWriteToBoard);
        if (call == "loadXML")
            store.loadXML(QStringLiteral("p.xml"), arg);
        else if (call == "loadXML_URL")
            store.loadXML_URL(QStringLiteral("p.xml"), arg);
        else
            store.loadWREN_profile(QStringLiteral("p.xml"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(lastHandOver(spy),
                 (QStringList{"PITCH_P", QString::number(QStringLiteral("SUW").indexOf(expected) + 1)}));
    }

    // What the reader takes from documents of every shape: whole pairs in
    // file order, or a refusal naming the line. Names need not be parameters
    // here; the carry rule decides later what a load writes.
    void readerTakesWholeDocumentsOnly_data()
    {
        // An empty refusal marks a document that must be read, even if it gives no pairs.
        // Otherwise the text is a part of the expected message and no pair may be delivered, not
        // even those before the damage.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("refusal");
        const QByteArray h = kHeader;
        // An element counts when its name contains "Params", in this exact case. The next row
        // shows that this holds for the root too, and that an outer element comes before the ones
        // inside it.
        QTest::newRow("substring element name")
            << h + "<R><MyParamsExtra Index=\"A\" Value=\"1\"/></R>" << QStringList{"A", "1"} << "";
        QTest::newRow("root named like Params")
            << h + "<ParamsRoot Index=\"R\" Value=\"9\"><Params Index=\"A\" Value=\"1\"/></ParamsRoot>"
            << QStringList{"R", "9", "A", "1"} << "";
        QTest::newRow("element name is case-sensitive")
            << h + "<R><params Index=\"A\" Value=\"1\"/></R>" << QStringList{} << "";
        // Finding nothing is no error for the reader; it returns an empty list. Whoever uses the
        // list judges whether that is acceptable.
        QTest::newRow("no Params at all") << h + "<OstraProfiles/>" << QStringList{} << "";
        QTest::newRow("other attributes ignored")
            << h + "<R><Params Foo=\"x\" Index=\"A\" Bar=\"y\" Value=\"-3\"/></R>" << QStringList{"A", "-3"} << "";
        QTest::newRow("attribute names are exact")
            << h + "<R><Params index=\"A\" Indexes=\"B\" Value=\"1\"/><Params Index=\"C\" Value=\"2\"/></R>"
            << QStringList{"C", "2"} << "";
        // An element without a name or without a value is skipped and reading goes on, unlike
        // broken XML, which refuses the whole document.
        QTest::newRow("lacks Value") << h + "<R><Params Index=\"A\"/><Params Index=\"B\" Value=\"2\"/></R>"
                                     << QStringList{"B", "2"} << "";
        QTest::newRow("lacks Index") << h + "<R><Params Value=\"1\"/><Params Index=\"B\" Value=\"2\"/></R>"
                                     << QStringList{"B", "2"} << "";
        // The pair is handed over as name then value, whatever order the attributes have in the
        // file.
        QTest::newRow("Value before Index")
            << h + "<R><Params Value=\"3\" Index=\"C\"/><Params Index=\"D\" Value=\"4\"/></R>"
            << QStringList{"C", "3", "D", "4"} << "";
        // Hostile and damaged files: nothing of them is taken.
        QTest::newRow("malformed after two pairs")
            << h + "<R><Params Index=\"A\" Value=\"1\"/><Params Index=\"B\" Value=\"2\"/><Params Index=></R>"
            << QStringList{} << "line 2, column";
        QTest::newRow("cut file") << h + "<R>\n    <Params Index=\"A\" Value=\"1\"/>\n    <Params Index=\"B\" Val"
                                  << QStringList{} << "line 4, column";
        QTest::newRow("empty file") << QByteArray() << QStringList{} << "line 1, column";
        // The length has to be given: the first byte is zero and would otherwise end the string at
        // once, leaving an empty document.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe\x13<\x01Params Index=\x02\x80\x81", 18)
                                        << QStringList{} << "line 1, column";
        // Entity b stands for ten times a, 100 characters from a few. The declaration itself is
        // the reason for the refusal, so the expanded size does not matter.
        QTest::newRow("billion laughs") << h
                + "<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                  "<R><Params Index=\"A\" Value=\"&b;\"/></R>"
                                        << QStringList{} << "declares a document type";
        QByteArray many = h + "<R>";
        // The loop includes 1000 and so writes 1001 elements, one above the limit. At 30 bytes
        // each they make about 30 KB, far below the size limit, so only the count can cause the
        // refusal.
        for (int i = 0; i <= 1000; ++i)
            many += "<Params Index=\"A\" Value=\"1\"/>\n";
        QTest::newRow("more elements than any profile")
            << many + "</R>" << QStringList{} << "more than 1000 parameters";
        // 120 letters are replaced three at a time, giving 40 opening tags inside one another, 8
        // more than the 32 allowed.
        QTest::newRow("nested without end")
            << h + QByteArray(40 * 3, 'x').replace("xxx", "<a>") << QStringList{} << "nested deeper than 32";
        // 600 * 1024 is 614400 bytes against a limit of 524288. The bulk is a comment, so the size
        // counts even when it carries no data.
        QTest::newRow("larger than any profile")
            << h + "<R><!--" + QByteArray(600 * 1024, 'z') + "--></R>" << QStringList{} << "larger than 512 KiB";
    }
    void readerTakesWholeDocumentsOnly()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        QFETCH(QString, refusal);
        ProfileReader reader;
        // read() returns true exactly for the rows without a refusal text.
        QCOMPARE(reader.read(document), refusal.isEmpty());
        QCOMPARE(texts(reader.pairs()), expected);
        // An empty refusal is contained in any text, so this line alone would let a good document
        // pass with an error set; the next one closes that gap.
        QVERIFY2(reader.errorString().contains(refusal), qPrintable(reader.errorString()));
        QCOMPARE(reader.errorString().isEmpty(), refusal.isEmpty());

        // A load of such a file says why and writes nothing; only parameters
        // of the catalogue go to the gimbal.
        QVERIFY(writeFile(scratch() + "doc.xml", document));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy handed(&store, &ProfileStore::dataToWriteToBoard);
        QSignalSpy refused(&store, &ProfileStore::profileRefused);
        store.loadXML(QStringLiteral("doc.xml"), scratch());
        QCOMPARE(refused.count(), refusal.isEmpty() ? 0 : 1);
        QCOMPARE(handed.count(), refusal.isEmpty() ? 1 : 0);
        if (!refusal.isEmpty())
            QVERIFY2(refused.at(0).at(0).toString().startsWith("doc.xml: ")
                         && refused.at(0).at(0).toString().contains(refusal),
                     qPrintable(refused.at(0).at(0).toString()));
        else
            QCOMPARE(lastHandOver(handed), QStringList{});
    }

    // Covers a missing file in a missing folder, a missing file in the store's own folder, and a
    // name that is a folder. None may reach the gimbal, not even as an empty hand-over.
    void unreadableProfileEmitsNothing()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy spy(&store, &ProfileStore::dataToWriteToBoard);
        store.loadXML(QStringLiteral("missing.xml"), scratch() + "new/folder");
        QVERIFY(QFileInfo(scratch() + "new/folder").isDir()); // made on first use
        store.loadWREN_profile(QStringLiteral("missing.xml"));
        QVERIFY(QFileInfo(wrenFolder()).isDir());
        store.loadXML(QStringLiteral("subdir"), scratch()); // a folder, not a file
        // The call above ran before this folder existed, the one below runs with it in place, so
        // both cases are covered.
        QDir().mkpath(scratch() + "subdir");
        store.loadXML(QStringLiteral("subdir"), scratch());
        QCOMPARE(spy.count(), 0);
    }

    void hugeProfileIsRefusedUnread()
    {
        // Two pairs, a 48 MB comment, one more pair: refused before any of it is parsed.
        QFile f(scratch() + "huge.xml");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kHeader + "<OstraProfiles>\n<Params Index=\"PITCH_P\" Value=\"1\"/>\n<!--");
        // One block of 1 MiB written 48 times makes the large file without holding 48 MB in
        // memory.
        const QByteArray filler(1 << 20, 'z');
        for (int i = 0; i < 48; ++i)
            f.write(filler);
        f.write("-->\n<Params Index=\"ROLL_P\" Value=\"3\"/>\n</OstraProfiles>\n");
        f.close();
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy spy(&store, &ProfileStore::dataToWriteToBoard);
        QSignalSpy refused(&store, &ProfileStore::profileRefused);
        store.loadXML(QStringLiteral("huge.xml"), scratch());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(refused.count(), 1);
        QVERIFY(refused.at(0).at(0).toString().contains("larger than 512 KiB"));
        // The preview reads files by its own call and has to keep the same limit. It reports
        // through the returned map instead of a signal.
        const QVariantMap shown = store.previewProfile(QStringLiteral("huge.xml"), scratch() + "huge.xml");
        QVERIFY(!shown.value("readable").toBool());
        QVERIFY(shown.value("error").toString().contains("larger than 512 KiB"));
        // After an unreadable preview there is nothing to load, and the call must say so by
        // returning false.
        QVERIFY(!store.loadPreviewed(true));
    }

    void importReplacesProfileOfSameName()
    {
        QVERIFY(writeFile(userFolder() + "p.xml", profileWithTilt(1)));
        // The two files share a name and differ in one value, 1 in the store and 2 in the source,
        // so the content tells which one survived.
        QVERIFY(writeFile(scratch() + "d/p.xml", profileWithTilt(2)));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy reload(&store, &ProfileStore::sigReloadProfile);
        QSignalSpy list(&store, &ProfileStore::profileListLoaded);
        store.importProfile(QUrl::fromLocalFile(scratch() + "d/p.xml").toString());
        // The reload signal tells the screens to list the profiles again.
        QCOMPARE(reload.count(), 1);
        QCOMPARE(readFile(userFolder() + "p.xml"), profileWithTilt(2));
        // An import copies: the source must still be there and unchanged.
        QCOMPARE(readFile(scratch() + "d/p.xml"), profileWithTilt(2));
        QCOMPARE(list.count(), 0); // the import does not touch the name list
        // No leftover of the replacement and no profileList.xml beside it.
        QCOMPARE(filesBelow(userFolder()), QStringList{"p.xml"});
    }

    void importIntoEmptyStoreKeepsNameWithSpaces()
    {
        QVERIFY(writeFile(scratch() + "my profile.xml", profileWithTilt(3)));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        store.importProfile(QUrl::fromLocalFile(scratch() + "my profile.xml").toString());
        // The name passes through a URL on its way in and must arrive with a real space, not with
        // a percent code.
        QCOMPARE(readFile(userFolder() + "my profile.xml"), profileWithTilt(3));
    }

    // Imports that cannot read their source, whose source is larger than any
    // profile or is no profile at all, leave the profile of that name as it
    // was and say why.
    void failedImportKeepsExistingProfile_data()
    {
        // The source is relative to the scratch folder, unless it starts with "USER/", which
        // stands for the store's own folder. The refusal is the beginning of the expected message;
        // where it is only "p.xml: " the wording after it is left open.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("missing source") << "nothere/p.xml"
                                        << "p.xml: ";
        QTest::newRow("source is a folder") << "folder/p.xml"
                                            << "p.xml: ";
        // Importing a profile onto itself is no error and gives no message. What matters is that
        // the file is not emptied or deleted on the way.
        QTest::newRow("source is the profile itself") << "USER/p.xml"
                                                      << "";
        QTest::newRow("larger than any profile") << "big/p.xml"
                                                 << "p.xml: the file is larger than 512 KiB";
        QTest::newRow("plain text") << "text/p.xml"
                                    << "p.xml: not a profile (";
        // Well-formed XML with a Params element is not enough: "Time" is no parameter of the
        // gimbal, so the file is not accepted as a profile.
        QTest::newRow("XML naming no parameter") << "other/p.xml"
                                                 << "p.xml: not a profile: it holds no parameter of the gimbal";
        QTest::newRow("cut profile") << "cut/p.xml"
                                     << "p.xml: not a profile (line ";
    }
    void failedImportKeepsExistingProfile()
    {
        QFETCH(QString, source);
        QFETCH(QString, refusal);
        const QByteArray precious = profileWithTilt(7);
        QVERIFY(writeFile(userFolder() + "p.xml", precious));
        // A folder that bears the name of a profile file.
        QDir().mkpath(scratch() + "folder/p.xml");
        QVERIFY(writeFile(scratch() + "big/p.xml", QByteArray(600 << 10, ' ')));
        QVERIFY(writeFile(scratch() + "text/p.xml", "PITCH_P = 40\n"));
        QVERIFY(writeFile(scratch() + "other/p.xml",
                          kHeader + "<OstraPlayback>\n    <Params Index=\"Time\" Value=\"3\"/>\n</OstraPlayback>\n"));
        QVERIFY(writeFile(scratch() + "cut/p.xml", profileWithTilt(9).left(60)));
        // mid(5) removes "USER/", which is five characters long.
        source = source.startsWith("USER/") ? userFolder() + source.mid(5) : scratch() + source;
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy reload(&store, &ProfileStore::sigReloadProfile);
        QSignalSpy refused(&store, &ProfileStore::profileRefused);
        store.importProfile(QUrl::fromLocalFile(source).toString());
        // The reload signal comes once after a failed import too, so a screen waiting for it does
        // not hang.
        QCOMPARE(reload.count(), 1);
        QCOMPARE(refused.count(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QVERIFY2(refused.at(0).at(0).toString().startsWith(refusal), qPrintable(refused.at(0).at(0).toString()));
        // The stored profile must still hold its old bytes; it may not be given up before the
        // source has proved good.
        QCOMPARE(readFile(userFolder() + "p.xml"), precious);
        QCOMPARE(filesBelow(userFolder()), QStringList{"p.xml"});
    }

    void nameListFileAndSampleNames()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy spy(&store, &ProfileStore::profileListLoaded);
        // Names are cut at the first dot, so "a.b.xml" is listed as "a". The two entries with a
        // slash are left out, which leaves two names from four.
        store.add_profileName_toList({"a.b.xml", "profile3.xml", "../up.xml", "sub/x.xml"});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), (QList<QString>{"a", "profile3"}));
        // The list file sits in the same folder as the profiles and is checked byte for byte.
        QCOMPARE(readFile(userFolder() + "profileList.xml"),
                 kHeader
                     + "<OstraProfilesList>\n    <Profile Name=\"a\"/>\n    <Profile Name=\"profile3\"/>\n"
                       "</OstraProfilesList>\n");
        // No duplicate check here.
        store.add_profileName_toList({"a.xml"});
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), (QList<QString>{"a", "profile3", "a"}));

        // A new store reads the same list back.
        ProfileStore again;
        QSignalSpy spy2(&again, &ProfileStore::profileListLoaded);
        again.loadProfileList();
        QCOMPARE(spy2.last().at(0).value<QList<QString>>(), (QList<QString>{"a", "profile3", "a"}));
    }

    void addNewProfileKeepsListUniqueAndFileUnchanged()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        store.addNewProfile(QStringLiteral("one"));
        // Saving under a name that exists replaces the file and must not add a second entry. "One"
        // differs in case, so it counts as another name with a file of its own.
        store.addNewProfile(QStringLiteral("one"));
        store.addNewProfile(QStringLiteral("One"));
        // No profileList.xml here: addNewProfile() keeps its entries in memory and does not write
        // the list file.
        QCOMPARE(filesBelow(userFolder()), (QStringList{"One.xml", "one.xml"}));
        QSignalSpy spy(&store, &ProfileStore::profileListLoaded);
        store.removeProfile(QStringLiteral("missing")); // publishes the in-memory list
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), (QList<QString>{"one", "One"}));
    }

    void removeProfileDeletesFileAndFirstEntry()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        // "a" is listed twice on purpose: removing it once must take out the first entry and keep
        // the second, turning a, b, a into b, a.
        store.add_profileName_toList({"a.xml", "b.xml", "a.xml"});
        // The content need not be a profile, as removing goes by the name alone.
        QVERIFY(writeFile(userFolder() + "a.xml", "x"));
        QVERIFY(writeFile(userFolder() + "b.xml", "x"));
        QVERIFY(writeFile(userFolder() + "c.xml", "x"));
        QSignalSpy spy(&store, &ProfileStore::profileListLoaded);
        store.removeProfile(QStringLiteral("a"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), (QList<QString>{"b", "a"}));
        store.removeProfile(QStringLiteral("c"));       // not in the list, still deleted
        store.removeProfile(QStringLiteral("b.xml"));   // ".xml" is always appended: b.xml stays
        store.removeProfile(QStringLiteral("nothing")); // silent
        // a.xml and c.xml are gone. "b.xml" led to b.xml.xml, which does not exist, so b.xml
        // remains.
        QCOMPARE(filesBelow(userFolder()), (QStringList{"b.xml", "profileList.xml"}));
        ProfileStore again;
        QSignalSpy spy2(&again, &ProfileStore::profileListLoaded);
        again.loadProfileList();
        // Read from disk, which shows that the shortened list was written and that the failed
        // removals did not damage it.
        QCOMPARE(spy2.last().at(0).value<QList<QString>>(), (QList<QString>{"b", "a"}));
    }

    void missingListFilePublishesEmptyList()
    {
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy list(&store, &ProfileStore::profileListLoaded);
        store.loadProfileList();
        // A screen waiting for the list gets its answer even when there is no file: one signal
        // with an empty list. The folder is created along the way.
        QCOMPARE(list.count(), 1);
        QVERIFY(list.last().at(0).value<QList<QString>>().isEmpty());
        QVERIFY(QFileInfo(userFolder()).isDir());
    }

    void importFolderSetting()
    {
        const QString ini = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Korvel/Ostra-Desktop.ini";
        // A value left from an earlier run would spoil the check that the first load gives an
        // empty text.
        QFile::remove(ini);
        {
            ProfileStore store;
            store.setGimbal(m_gimbal.data());
            QSignalSpy spy(&store, &ProfileStore::sigUrlProfile);
            store.localStorageLoadUrlProfile();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.last().at(0).toString(), QString());
            // The block ends right after this, which destroys the store. What is read from then on
            // has to come from the settings file.
            store.localStorageSaveUrlProfile(QStringLiteral("file:///home/u/My Profiles"));
        }
        // Looks for the key in the raw bytes, then reads the value through QSettings, which undoes
        // whatever escaping the file uses.
        QVERIFY(readFile(ini).contains("_urlImportProfile"));
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("_urlImportProfile").toString(),
                 QStringLiteral("file:///home/u/My Profiles"));
        ProfileStore later;
        QSignalSpy spy(&later, &ProfileStore::sigUrlProfile);
        later.localStorageLoadUrlProfile();
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("file:///home/u/My Profiles"));
    }

    // Names from the screens that would reach outside the store's folders are refused.
    void namesLeavingTheFolderAreRefused_data()
    {
        // Each name is passed to every call that builds a path from it: the saves, the export, the
        // removal, both loads and the import.
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../victim";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("sub folder") << "sub/victim";
        QTest::newRow("absolute") << "/tmp/victim";
        QTest::newRow("backslash") << "..\\victim";
        QTest::newRow("empty") << "";
    }
    void namesLeavingTheFolderAreRefused()
    {
        QFETCH(QString, name);
        // These files lie where the names would lead: "../victim" from the user's folder to the
        // first, "sub/victim" to the second, and "../victim" from the export folder to the one on
        // the desktop.
        QVERIFY(writeFile(appDataFolder() + "/victim.xml", "keep"));
        QVERIFY(writeFile(userFolder() + "sub/victim.xml", "keep"));
        QVERIFY(writeFile(desktopFolder() + "/victim.xml", "keep"));
        // Taken before the calls. Comparing the listings later shows files added or deleted; the
        // contents are checked separately, because an overwritten file leaves its listing
        // unchanged.
        const QStringList dataBefore = filesBelow(appDataFolder());
        const QStringList desktopBefore = filesBelow(desktopFolder());

        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy data(&store, &ProfileStore::dataToWriteToBoard);
        QSignalSpy desktop(&store, &ProfileStore::signalCreateFileDesktop);
        store.saveXML(name);
        store.addNewProfile(name);
        store.addNewProfileDesktop(name);
        store.removeProfile(name);
        store.loadXML(name + ".xml", userFolder());
        store.loadWREN_profile(name + ".xml");
        store.importProfile(QStringLiteral("file://") + scratch() + name);

        QCOMPARE(data.count(), 0);
        QCOMPARE(desktop.count(), 1); // the export dialog still closes, told nothing was written
        QCOMPARE(desktop.at(0).at(0).toBool(), false);
        QCOMPARE(filesBelow(appDataFolder()), dataBefore);
        QCOMPARE(filesBelow(desktopFolder()), desktopBefore);
        QCOMPARE(readFile(appDataFolder() + "/victim.xml"), QByteArray("keep"));
        QCOMPARE(readFile(userFolder() + "sub/victim.xml"), QByteArray("keep"));
        QVERIFY(!QFile::exists("/tmp/victim.xml"));
    }

    void folderThatCannotExist()
    {
        // The data folder's place is taken by a regular file: nothing can be
        // written, nothing crashes and the file stays as it was.
        removeTree(appDataFolder());
        // A path below a regular file cannot be created, so this makes every write fail even for
        // root, where removing permissions would not.
        QVERIFY(writeFile(appDataFolder(), "a regular file"));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        QSignalSpy list(&store, &ProfileStore::profileListLoaded);
        QSignalSpy data(&store, &ProfileStore::dataToWriteToBoard);
        QSignalSpy reload(&store, &ProfileStore::sigReloadProfile);
        store.saveXML(QStringLiteral("a"));
        store.add_profileName_toList({"x.xml"});
        store.removeProfile(QStringLiteral("a"));
        QVERIFY(writeFile(scratch() + "p.xml", "p"));
        store.importProfile(QUrl::fromLocalFile(scratch() + "p.xml").toString());
        store.loadWREN_profile(QStringLiteral("a.xml"));
        QCOMPARE(reload.count(), 1);
        QCOMPARE(data.count(), 0);
        QVERIFY(!list.isEmpty());
        // "x.xml" was added above, yet the list published last is empty: a name without a place to
        // be stored does not remain in it.
        QVERIFY(list.last().at(0).value<QList<QString>>().isEmpty());
        QCOMPARE(readFile(appDataFolder()), QByteArray("a regular file"));
        // Frees the path again, so nothing that runs later finds a file where the folder belongs.
        removeTree(appDataFolder());
    }

    void readOnlyFolderKeepsExistingProfile()
    {
        // Permission bits do not stop root, so the saves below would succeed and the test would
        // fail for the wrong reason.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders; folderThatCannotExist covers the failure");
        QVERIFY(writeFile(userFolder() + "a.xml", "old"));
        // Read and execute without write: files can still be found and opened, but none can be
        // created, renamed or deleted in the folder. This does not stop writing into an existing
        // a.xml, so the old content surviving shows that the store does not overwrite it in place.
        QVERIFY(QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::ExeOwner));
        ProfileStore store;
        store.setGimbal(m_gimbal.data());
        store.saveXML(QStringLiteral("a"));
        store.saveXML(QStringLiteral("b"));
        // Given back before the checks, because a failing QCOMPARE returns at once and would leave
        // a folder that the next init() could not empty.
        QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(userFolder() + "a.xml"), QByteArray("old"));
        QVERIFY(!QFile::exists(userFolder() + "b.xml"));
    }
};

// The store is tested through direct calls and signals, so an application object without a user
// interface is enough and no display is needed.
QTEST_GUILESS_MAIN(ProfileStoreTest)
#include "tst_profilestore.moc"
