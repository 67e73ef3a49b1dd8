// The playback store against a real playback folder: byte-exact recordings,
// the sorted file list, loading, removal and bad input.
#include "playback/MotionRecordStore.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

using namespace StoreTestEnv;

namespace {

// Ends with a slash, so the tests append file names directly.
QString folder()
{
    return appDataFolder() + QStringLiteral("/user_playback/");
}

// What the record screen hands over: the interval, then index, time, tilt, roll, pan per sample.
QVariantList twoSamples()
{
    // Doubles, whole numbers and text are mixed on purpose: the store has to turn each of them
    // into attribute text, for example 2.0 into "2".
    return {20.0, 1.0, QStringLiteral("0:0:0"), 1.5, -2, 3.25, 2.0, QStringLiteral("0:0:20"), 0.1, 0.0, -179.5};
}

// An element that is not a QString becomes "<not text>", so comparing the result checks the type
// of each delivered value as well as its content.
QStringList texts(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << (v.type() == QVariant::String ? v.toString() : QStringLiteral("<not text>"));
    return out;
}

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

// Drives MotionRecordStore through its public calls and watches its signals, with real files in
// the playback folder as the second witness. The folder is wiped before each test and each data
// row, so a test has to create whatever it expects to find.
class PlaybackFileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // This check must come first: init() deletes the whole application data folder, and Qt
        // Test runs no test function once initTestCase() has failed.
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
        // QSignalSpy keeps signal arguments as QVariants, so the list type has to be registered
        // before a spy can record playback_filelist_loaded.
        qRegisterMetaType<QList<QString>>();
    }

    void init() { removeTree(appDataFolder()); }

    void savedRecordingIsByteExact_data()
    {
        QTest::addColumn<QVariantList>("data");
        QTest::addColumn<QString>("golden");
        QTest::newRow("two samples") << twoSamples() << "recording_two.xml";
        // Lists that are not 1 + 5n long: only whole groups are written.
        for (int extra = 1; extra <= 4; ++extra) {
            // Two samples make 1 + 2 * 5 = 11 values. One to four extra values give 12 to 15,
            // still short of the 16 a third sample needs, so the file must equal the one without
            // them.
            QVariantList d = twoSamples();
            for (int i = 0; i < extra; ++i)
                d << 99;
            QTest::newRow(qPrintable(QStringLiteral("%1 trailing").arg(extra))) << d << "recording_two.xml";
        }
        QTest::newRow("interval only") << QVariantList{20} << "recording_interval_only.xml";
        QTest::newRow("interval and a partial group")
            << QVariantList{20, 1, "0:0:0", 4} << "recording_interval_only.xml";
    }
    void savedRecordingIsByteExact()
    {
        QFETCH(QVariantList, data);
        QFETCH(QString, golden);
        // A longer file is already there under the same name. If saving did not cut it off, the
        // rest of the 5000 bytes would follow the new recording and the comparison would fail.
        QVERIFY(writeFile(folder() + "rec.xml", QByteArray(5000, 'x')));
        MotionRecordStore store;
        store.save_playback_XML(QStringLiteral("rec"), data);
        QCOMPARE(readFile(folder() + "rec.xml"), readFile(sourceData("playback", golden)));
    }

    // An empty list has no interval either, and still a file is written, with the attribute
    // present and blank. A list holding just the interval has its own golden file above.
    void emptyListWritesBlankInterval()
    {
        MotionRecordStore store;
        store.save_playback_XML(QStringLiteral("empty"), {});
        QCOMPARE(readFile(folder() + "empty.xml"),
                 kHeader + "<OstraPlayback>\n    <Sample_Params Interval=\"\"/>\n</OstraPlayback>\n");
    }

    void fileListIsSortedWithoutCase()
    {
        // In plain byte order "C.xml" would come before "b.xml". The text file and "b.xml.part"
        // must not be listed, since only names that end in .xml count.
        QVERIFY(writeFile(folder() + "b.xml", "x"));
        QVERIFY(writeFile(folder() + "C.xml", "x"));
        QVERIFY(writeFile(folder() + "notes.txt", "x"));
        QVERIFY(writeFile(folder() + "b.xml.part", "x"));
        MotionRecordStore store;
        QCOMPARE(store.get_playback_filelist(), (QList<QString>{"b.xml", "C.xml"}));
        QSignalSpy spy(&store, &MotionRecordStore::playback_filelist_loaded);
        store.save_playback_XML(QStringLiteral("alpha"), twoSamples());
        // The extension is added even when the name already has it, which gives "Demo.xml.xml".
        // Callers pass names without it.
        store.save_playback_XML(QStringLiteral("Demo.xml"), twoSamples());
        QCOMPARE(spy.count(), 2);
        const QList<QString> expected{"alpha.xml", "b.xml", "C.xml", "Demo.xml.xml"};
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), expected);
        QCOMPARE(store.get_playback_filelist(), expected);
    }

    void saveThenLoadRoundTrip()
    {
        MotionRecordStore store;
        store.save_playback_XML(QStringLiteral("demo"), twoSamples());
        QSignalSpy spy(&store, &MotionRecordStore::playback_data_changed);
        store.load_playback_XML(QStringLiteral("demo"));
        QCOMPARE(spy.count(), 1);
        // The list is flat, five texts per sample, and the interval is not part of it. Numbers
        // come back in their shortest form: 2.0 as "2" and 0.0 as "0".
        QCOMPARE(texts(spy.last().at(0).toList()),
                 (QStringList{"1", "0:0:0", "1.5", "-2", "3.25", "2", "0:0:20", "0.1", "0", "-179.5"}));
    }

    // What a load delivers for documents of every shape.
    void loadedValues_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("refusal"); // empty when the recording is taken
        const QByteArray h = kHeader + "<OstraPlayback>\n<Sample_Params Interval=\"20\"/>\n";
        const QByteArray p1 = "<Point Index=\"1\" Time=\"t1\" Tilt=\"1\" Roll=\"2\" Pan=\"3\"/>\n";
        const QByteArray p2 = "<Point Index=\"2\" Time=\"t2\" Tilt=\"4\" Roll=\"5\" Pan=\"6\"/>\n";
        const QStringList v1{"1", "t1", "1", "2", "3"}, v2{"2", "t2", "4", "5", "6"};
        const QByteArray end = "</OstraPlayback>\n";
        QTest::newRow("two points") << h + p1 + p2 + end << v1 + v2 << "";
        // Values are delivered in the order the attributes have in the document and are not sorted
        // into Index, Time, Tilt, Roll, Pan. A receiver that reads by position depends on the file
        // keeping that order.
        QTest::newRow("attributes in another order")
            << h + "<Point Pan=\"3\" Roll=\"2\" Tilt=\"1\" Time=\"t1\" Index=\"1\"/>\n" + end
            << QStringList{"3", "2", "1", "t1", "1"} << "";
        // Four of the five attributes are not enough. The point is dropped without a refusal and
        // the points around it are kept.
        QTest::newRow("point lacking Roll is left out")
            << h + p1 + "<Point Index=\"9\" Time=\"t9\" Tilt=\"9\" Pan=\"9\"/>\n" + p2 + end << v1 + v2 << "";
        // Attribute names are matched with case, so the extra "roll" neither replaces "Roll" nor
        // adds a sixth value.
        QTest::newRow("other attributes ignored")
            << h + "<Point Index=\"1\" Speed=\"7\" Time=\"t1\" Tilt=\"1\" Roll=\"2\" Pan=\"3\" roll=\"8\"/>\n" + end
            << v1 << "";
        // An element counts as a point when its name contains "Point", so this one is read like
        // any other.
        QTest::newRow("substring element name")
            << h + "<MyPointX Index=\"1\" Time=\"t1\" Tilt=\"1\" Roll=\"2\" Pan=\"3\"/>\n" + end << v1 << "";
        // No element matches here, which is not an error: the load succeeds and delivers an empty
        // list.
        QTest::newRow("element name is case-sensitive")
            << h + "<point Index=\"1\" Time=\"t1\" Tilt=\"1\" Roll=\"2\" Pan=\"3\"/>\n" + end << QStringList{} << "";
        QTest::newRow("interval does not matter")
            << kHeader + "<OstraPlayback><Sample_Params Interval=\"500\" Index=\"0\"/>" + p1 + end << v1 << "";
        QTest::newRow("no points") << h + end << QStringList{} << "";
        // A damaged recording or one that asks for angles no gimbal takes is
        // refused whole: a tilt of 300 would go out as 44.
        QTest::newRow("malformed after one point") << h + p1 + "<Point Index=\"2\" Time=>" + p2 + end << QStringList{}
                                                   << "doc: the file is damaged or cut short after point 1";
        // The length is passed because the bytes contain zeros, at which a plain literal would
        // end.
        QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << QStringList{}
                                        << "damaged or cut short";
        const auto point = [](const char *tilt, const char *roll, const char *pan) {
            return QByteArray("<Point Index=\"2\" Time=\"t2\" Tilt=\"") + tilt + "\" Roll=\"" + roll + "\" Pan=\"" + pan
                + "\"/>\n";
        };
        // The sound first point is lost as well; a refusal delivers no points at all. Refused rows
        // leave the expected list empty, as it is not compared.
        QTest::newRow("tilt beyond what a gimbal reaches") << h + p1 + point("300", "0", "0") + end << QStringList{}
                                                           << "doc: point 2: tilt 300° is outside -90° to 90°";
        QTest::newRow("pan beyond half a turn") << h + p1 + point("0", "0", "-180.5") + end << QStringList{}
                                                << "point 2: pan -180.5° is outside -180° to 180°";
        QTest::newRow("roll not a number")
            << h + p1 + point("0", "abc", "0") + end << QStringList{} << "point 2: roll \"abc\" is not a number";
        // "inf" can be converted to a double, so a failed conversion alone would not catch it. It
        // is refused with the same words as plain text.
        QTest::newRow("tilt not finite") << h + p1 + point("inf", "0", "0") + end << QStringList{}
                                         << "point 2: tilt \"inf\" is not a number";
        // Both ends of a range are allowed: -90 for tilt, 180 and -180 for roll and pan.
        QTest::newRow("at the limits") << h + point("-90", "180", "-180") + end
                                       << QStringList{"2", "t2", "-90", "180", "-180"} << "";
        // 33 << 20 is 34,603,008 bytes, one MiB over the limit. The document is otherwise well
        // formed and holds a valid point, so size is the sole reason to refuse it.
        QTest::newRow("larger than an hour of samples")
            << h + "<!--" + QByteArray(33 << 20, 'z') + "-->" + p1 + end << QStringList{} << "larger than 32 MiB";
    }
    void loadedValues()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        QFETCH(QString, refusal);
        QVERIFY(writeFile(folder() + "doc.xml", document));
        MotionRecordStore store;
        QSignalSpy spy(&store, &MotionRecordStore::playback_data_changed);
        QSignalSpy refused(&store, &MotionRecordStore::playback_refused);
        store.load_playback_XML(QStringLiteral("doc"));
        // A load answers with exactly one of the two signals, so a receiver never gets data and a
        // refusal for the same file.
        QCOMPARE(spy.count(), refusal.isEmpty() ? 1 : 0);
        QCOMPARE(refused.count(), refusal.isEmpty() ? 0 : 1);
        if (refusal.isEmpty())
            QCOMPARE(texts(spy.last().at(0).toList()), expected);
        else
            QVERIFY2(refused.at(0).at(0).toString().contains(refusal), qPrintable(refused.at(0).at(0).toString()));
    }

    void missingRecordingEmitsNothing()
    {
        MotionRecordStore store;
        QSignalSpy spy(&store, &MotionRecordStore::playback_data_changed);
        store.load_playback_XML(QStringLiteral("missing"));
        // A directory with a recording's name exists but cannot be read as a file, and must
        // deliver no more than a missing one.
        QDir().mkpath(folder() + "adir.xml");
        store.load_playback_XML(QStringLiteral("adir"));
        QCOMPARE(spy.count(), 0);
    }

    void removeDeletesAndRefreshes()
    {
        QVERIFY(writeFile(folder() + "a.xml", "x"));
        QVERIFY(writeFile(folder() + "b.xml", "x"));
        MotionRecordStore store;
        QSignalSpy spy(&store, &MotionRecordStore::playback_filelist_loaded);
        store.remove_playback_XML(QStringLiteral("a"));
        // Removing a file that is not there still announces the list, hence two signals for one
        // deletion.
        store.remove_playback_XML(QStringLiteral("missing"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).value<QList<QString>>(), QList<QString>{"b.xml"});
        QCOMPARE(filesBelow(folder()), QStringList{"b.xml"});
    }

    void namesLeavingTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../victim";
        QTest::newRow("sub folder") << "sub/victim";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("backslash") << "..\\victim";
        QTest::newRow("empty") << "";
    }
    void namesLeavingTheFolderAreRefused()
    {
        QFETCH(QString, name);
        // The victims lie where "../victim" and "sub/victim" lead once .xml is added, so following
        // such a name would change or delete a real file.
        QVERIFY(writeFile(appDataFolder() + "/victim.xml", "keep"));
        QVERIFY(writeFile(folder() + "sub/victim.xml", "keep"));
        const QStringList before = filesBelow(appDataFolder());
        MotionRecordStore store;
        QSignalSpy list(&store, &MotionRecordStore::playback_filelist_loaded);
        QSignalSpy data(&store, &MotionRecordStore::playback_data_changed);
        store.save_playback_XML(name, twoSamples());
        // Loading between save and removal matters: a file wrongly saved and then removed again
        // would leave the folder unchanged, but the load would have delivered its data.
        store.load_playback_XML(name);
        store.remove_playback_XML(name);
        QCOMPARE(list.count(), 2); // save and removal still refresh the list
        QCOMPARE(data.count(), 0);
        QCOMPARE(filesBelow(appDataFolder()), before);
        QCOMPARE(readFile(appDataFolder() + "/victim.xml"), QByteArray("keep"));
    }

    void nameWithSeparatorFieldsWorks()
    {
        MotionRecordStore store;
        // Dashes and even three dots inside a name are allowed, because they do not lead out of
        // the folder. A ban on any ".." would wrongly refuse this name.
        const QString name = QStringLiteral("pan sweep---take 2...final");
        store.save_playback_XML(name, twoSamples());
        QCOMPARE(store.get_playback_filelist(), QList<QString>{name + ".xml"});
        store.remove_playback_XML(name);
        QVERIFY(store.get_playback_filelist().isEmpty());
    }

    void folderThatCannotExist()
    {
        // With a regular file in its place the folder cannot be created. Saving and removing must
        // then still announce an empty list, and must not replace that file.
        QVERIFY(writeFile(appDataFolder() + "/user_playback", "a regular file"));
        MotionRecordStore store;
        QVERIFY(store.get_playback_filelist().isEmpty());
        QSignalSpy list(&store, &MotionRecordStore::playback_filelist_loaded);
        store.save_playback_XML(QStringLiteral("demo"), twoSamples());
        store.remove_playback_XML(QStringLiteral("demo"));
        QCOMPARE(list.count(), 2);
        QVERIFY(list.last().at(0).value<QList<QString>>().isEmpty());
        QCOMPARE(readFile(appDataFolder() + "/user_playback"), QByteArray("a regular file"));
    }
};

QTEST_GUILESS_MAIN(PlaybackFileTest)
#include "tst_motionrecordstore.moc"
