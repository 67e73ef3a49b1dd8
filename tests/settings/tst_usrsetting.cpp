// The user settings file against a real data folder.
#include "settings/UserSettings.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

using namespace StoreTestEnv;

namespace {

// Exercises UserSettings against setting.xml in the data folder: the exact bytes saved, round
// trips, hand-written documents, a missing file and a folder that cannot be created. Saving and
// loading report through signals, so a QSignalSpy is attached before the call and read straight
// after it, which works only while the signals are emitted before the call returns. A load
// delivers one flat list of texts, which the tests compare as a QStringList.
QString settingFile()
{
    return appDataFolder() + QStringLiteral("/user_setting/setting.xml");
}

// Replaces an entry that is not a string with a marker, so a bool true in the result fails against
// "true" instead of passing through conversion.
QStringList texts(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << (v.type() == QVariant::String ? v.toString() : QStringLiteral("<not text>"));
    return out;
}

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

class UsrSettingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // init() deletes the whole data folder, so a run outside the isolated environment must
        // stop here; when initTestCase fails, Qt Test does not run the test functions.
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
    }

    // Qt Test calls this before each data row too, so no row sees the file of the previous one,
    // and a save has to work with its folder absent.
    void init() { removeTree(appDataFolder()); }

    void savedFileIsByteExact()
    {
        UserSettings settings;
        QCOMPARE(settings.filePath(), settingFile());
        QSignalSpy done(&settings, &UserSettings::sig_setting_save_done);
        settings.save_setting_XML({true, false});
        QCOMPARE(done.count(), 1);
        // Comparing raw bytes makes white space, attribute order and line ends count, not just the
        // values.
        QCOMPARE(readFile(settingFile()), readFile(sourceData("settings", "setting_true_false.xml")));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QVariantList>("saved");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("true false") << QVariantList{true, false} << QStringList{"true", "false"};
        QTest::newRow("false true") << QVariantList{false, true} << QStringList{"false", "true"};
        QTest::newRow("texts as given") << QVariantList{"true", "true"} << QStringList{"true", "true"};
        QTest::newRow("extra entries ignored") << QVariantList{true, true, false} << QStringList{"true", "true"};
        // Entries are taken by position, checking first and downloading second. A missing one is
        // saved as false, so {true} loads as "true", "false".
        QTest::newRow("missing download flag") << QVariantList{true} << QStringList{"true", "false"};
        QTest::newRow("nothing given") << QVariantList{} << QStringList{"false", "false"};
    }
    void roundTrip()
    {
        QFETCH(QVariantList, saved);
        QFETCH(QStringList, loaded);
        UserSettings().save_setting_XML(saved);
        // A second object does the loading, so the values must come from the file and not from the
        // memory of the one that saved.
        UserSettings settings;
        QSignalSpy result(&settings, &UserSettings::sig_setting_result);
        settings.load_setting_XML();
        QCOMPARE(result.count(), 1);
        QCOMPARE(texts(result.last().at(0).toList()), loaded);
    }

    void loadedValues_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");
        const QByteArray h = kHeader + "<Ostra_User_Setting>\n";
        const QByteArray end = "</Ostra_User_Setting>\n";
        // Values come out in the order the attributes are written, not in a fixed one: downloading
        // "true" precedes checking "false" here, giving "true", "false".
        QTest::newRow("download listed first")
            << h + "<AutoUpdate_LatestFirwmare_Config Auto_downloading=\"true\" Auto_checking=\"false\"/>\n" + end
            << QStringList{"true", "false"};
        // Values of further config elements are appended, so two elements with two flags each give
        // four entries.
        QTest::newRow("two config elements") << h
                + "<AutoUpdate_LatestFirwmare_Config Auto_checking=\"true\" Auto_downloading=\"false\"/>\n"
                  "<AutoUpdate_LatestFirwmare_Config Auto_checking=\"false\" Auto_downloading=\"true\"/>\n"
                + end << QStringList{"true", "false", "false", "true"};
        // Only the two known attributes of the config element count, and loading does not fill in
        // an absent one: a single entry results.
        QTest::newRow("other attributes and elements skipped") << h
                + "<Other Auto_checking=\"x\"/><AutoUpdate_LatestFirwmare_Config Mode=\"1\" Auto_checking=\"true\"/>\n"
                + end << QStringList{"true"};
        // Values read before the parse error are kept and still reported.
        QTest::newRow("malformed after the first element") << h
                + "<AutoUpdate_LatestFirwmare_Config Auto_checking=\"true\" Auto_downloading=\"true\"/>\n<Auto_ =\""
                + end << QStringList{"true", "true"};
        // The explicit length keeps the zero byte, at which a plain C string would end. Unparsable
        // content still emits the result signal, with an empty list.
        QTest::newRow("garbage") << QByteArray("\xff\xfe\x00\x01", 4) << QStringList{};
    }
    void loadedValues()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        QVERIFY(writeFile(settingFile(), document));
        UserSettings settings;
        QSignalSpy result(&settings, &UserSettings::sig_setting_result);
        settings.load_setting_XML();
        QCOMPARE(result.count(), 1);
        QCOMPARE(texts(result.last().at(0).toList()), expected);
    }

    void missingFileEmitsNothing()
    {
        UserSettings settings;
        QSignalSpy result(&settings, &UserSettings::sig_setting_result);
        settings.load_setting_XML();
        // A missing file is told apart from an unreadable one: no signal at all, rather than an
        // empty list.
        QCOMPARE(result.count(), 0);
        QVERIFY(QFileInfo(appDataFolder() + "/user_setting").isDir());
    }

    // Nothing written is reported as a failure, not as done.
    void unwritableFolderReportsTheFailure()
    {
        // A regular file under the folder's name blocks its creation without relying on
        // permissions, which would not stop a root user.
        QVERIFY(writeFile(appDataFolder() + "/user_setting", "a regular file"));
        UserSettings settings;
        QSignalSpy done(&settings, &UserSettings::sig_setting_save_done);
        QSignalSpy failed(&settings, &UserSettings::sig_setting_save_failed);
        QSignalSpy result(&settings, &UserSettings::sig_setting_result);
        settings.save_setting_XML({true, true});
        settings.load_setting_XML();
        QCOMPARE(done.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QCOMPARE(result.count(), 0);
        QCOMPARE(readFile(appDataFolder() + "/user_setting"), QByteArray("a regular file"));
    }
};

QTEST_GUILESS_MAIN(UsrSettingTest)
#include "tst_usrsetting.moc"
