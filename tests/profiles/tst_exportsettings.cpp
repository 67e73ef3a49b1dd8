// The settings export against a real desktop folder and the gimbal model:
// the whole file against a hand-written table, then the rows with their own
// rules, and no file while a value is unknown.
#include "profiles/ExportSettings.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace StoreTestEnv;

namespace {

// The folder comes from the test environment and the file name is fixed, so repeated exports meet
// at one path. fileMatchesTable compares this path with what ExportSettings itself reports.
QString csvPath()
{
    return desktopFolder() + QStringLiteral("/KorvelCustomerProfile.csv");
}

// Stores one raw value by its table name, through the same parameterReceived call that fillGimbal
// uses for whole tables. The name must be spelled as ParameterTable has it.
void set(Gimbal &gimbal, const char *name, float raw)
{
    gimbal.parameterReceived(ParameterTable::indexOf(QLatin1String(name)), raw);
}

// Every parameter holds its golden value, so the table keeps its values.
void fillGimbal(Gimbal &gimbal)
{
    gimbal.setConnected(true);
    gimbal.setIdentity(4, 154, 0);
    gimbal.setUniqueId(QStringLiteral("0011AABBCCDD2233"));
    // The golden values go in first and the set calls after them replace a few. In the other order
    // the loop would overwrite the special values again.
    for (int index = 0; index < ParameterTable::kCount; ++index)
        gimbal.parameterReceived(index, goldenValue(ParameterTable::nameAt(index)));
    set(gimbal, "RC_PITCH_TRIM", -12);
    set(gimbal, "SBUS_PITCH_CHAN", 0); // a channel of 1 on the screens is 0 in the file
    set(gimbal, "VERSION_X", 7);
    set(gimbal, "VERSION_Y", 8);
    set(gimbal, "VERSION_Z", 67);
    set(gimbal, "RADIO_TYPE", 15 | 256);
}

// Gives the exported file line by line. The final line feed is cut off before the split, because
// "a\nb\n" would otherwise give three entries and the row counts of 55 below would be one off. A
// file without that line feed yields one marker row, which shows up in the failing comparison.
QList<QByteArray> rows()
{
    QByteArray all = readFile(csvPath());
    if (!all.endsWith('\n'))
        return {"<no final line feed>"};
    all.chop(1);
    return all.split('\n');
}

} // namespace

class ExportSettingsTest : public QObject
{
    Q_OBJECT
    QScopedPointer<Gimbal> gimbal;

    // Builds a new exporter for each call, so two exports in one test share only the gimbal and
    // the file on disk.
    bool exportNow()
    {
        ExportSettings e;
        e.setGimbal(gimbal.data());
        return e.createFile();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
    }

    void init()
    {
        gimbal.reset(new Gimbal);
        fillGimbal(*gimbal);
        // Without this, a file left by the test before could pass for the result of an export that
        // wrote nothing.
        removeTree(csvPath());
    }

    void fileMatchesTable()
    {
        ExportSettings e;
        e.setGimbal(gimbal.data());
        QCOMPARE(e.filePath(), csvPath());
        QVERIFY(e.createFile());
        QVERIFY(e.lastError().isEmpty());
        QCOMPARE(readFile(csvPath()), readFile(sourceData("profiles", "export_filled.csv")));
    }

    // A table of placeholders would tell support values the gimbal never had:
    // nothing is written, the last export stays, and the reason names what is missing.
    void unknownValuesWriteNothing()
    {
        QVERIFY(exportNow());
        const QByteArray before = readFile(csvPath());

        ExportSettings e;
        QVERIFY(!e.createFile());
        QCOMPARE(e.lastError(), QStringLiteral("no gimbal is connected"));

        Gimbal half;
        half.setConnected(true);
        for (int index = 0; index < ParameterTable::kCount; ++index) {
            // One missing value is enough to refuse the export, and the reason has to name that
            // parameter.
            if (ParameterTable::nameAt(index) != QLatin1String("GYRO_TRUST"))
                half.parameterReceived(index, 1);
        }
        e.setGimbal(&half);
        QVERIFY(!e.createFile());
        QVERIFY2(e.lastError().contains("GYRO_TRUST"), qPrintable(e.lastError()));

        // This gimbal exported well at the top of the test, so losing the connection is alone
        // enough to be refused. The comparison after it covers all three refusals at once.
        gimbal->setConnected(false);
        e.setGimbal(gimbal.data());
        QVERIFY(!e.createFile());
        QCOMPARE(readFile(csvPath()), before);
    }

    void modelRow_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("4") << 4 << QByteArray("Gimbal Model ,Egret");
        QTest::newRow("58") << 58 << QByteArray("Gimbal Model ,Wren U");
        QTest::newRow("116") << 116 << QByteArray("Gimbal Model ,Egret_2AXIS");
        QTest::newRow("202") << 202 << QByteArray("Gimbal Model ,WREN SC");
        QTest::newRow("missing 5") << 5 << QByteArray("Gimbal Model ,Unknown");
        QTest::newRow("missing 0") << 0 << QByteArray("Gimbal Model ,Unknown");
    }
    void modelRow()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, row);
        gimbal->setIdentity(code, 154, 0);
        QVERIFY(exportNow());
        // value(0) gives an empty array when there is no such row, so a short file fails the
        // comparison and does not stop the program.
        QCOMPARE(rows().value(0), row);
    }

    // 0x143 is 256 + 67 = 323. A writer that kept just the low byte would give 1.2.67 and fail the
    // second row.
    void firmwareRow_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("z");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("7.8.67") << 7 << 8 << 67 << QByteArray("Firmware Version,7.8.67");
        // The third part is written whole, upper bits included.
        QTest::newRow("upper bits kept") << 1 << 2 << 0x143 << QByteArray("Firmware Version,1.2.323");
    }
    void firmwareRow()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, z);
        QFETCH(QByteArray, row);
        set(*gimbal, "VERSION_X", x);
        set(*gimbal, "VERSION_Y", y);
        set(*gimbal, "VERSION_Z", z);
        QVERIFY(exportNow());
        QCOMPARE(rows().value(2), row);
    }

    // Bit 256 decides before the rest of the value is looked at: 256 | 15 = 271 and 256 | 16 = 272
    // give the same text, though 15 and 16 alone differ. A value such as 3 keeps its label with
    // nothing after the comma.
    void mountingRow_data()
    {
        QTest::addColumn<int>("radioType");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("mode bit wins over 15") << (256 | 15) << QByteArray("Mounting Mode ,Entire Viradari");
        QTest::newRow("mode bit wins over 16") << (256 | 16) << QByteArray("Mounting Mode ,Entire Viradari");
        QTest::newRow("15") << 15 << QByteArray("Mounting Mode ,Default");
        QTest::newRow("16") << 16 << QByteArray("Mounting Mode ,Airpeak");
        QTest::newRow("other") << 3 << QByteArray("Mounting Mode ,");
    }
    void mountingRow()
    {
        QFETCH(int, radioType);
        QFETCH(QByteArray, row);
        set(*gimbal, "RADIO_TYPE", radioType);
        QVERIFY(exportNow());
        // Index 54 is the last of the 55 rows.
        QCOMPARE(rows().value(54), row);
    }

    void secondExportReplacesFirst()
    {
        QVERIFY(exportNow());
        gimbal->setIdentity(5, 154, 0);
        set(*gimbal, "PITCH_P", 3);
        QVERIFY(exportNow());
        const QList<QByteArray> r = rows();
        // Still 55 rows: a second export that appended to the first would give 110.
        QCOMPARE(r.size(), 55);
        QCOMPARE(r.at(0), QByteArray("Gimbal Model ,Unknown"));
        QCOMPARE(r.at(3), QByteArray("Tilt Stiffness,3"));
    }

    void missingDesktopIsMade()
    {
        removeTree(desktopFolder());
        QVERIFY(exportNow());
        QCOMPARE(rows().size(), 55);
    }

    void desktopThatCannotExistWritesNothing()
    {
        // The folder has to go first, since a regular file is then written under its very name.
        // With that file in the way, neither the folder nor the export can be created.
        removeTree(desktopFolder());
        QVERIFY(writeFile(desktopFolder(), "not a folder"));
        ExportSettings e;
        e.setGimbal(gimbal.data());
        QVERIFY(!e.createFile());
        QVERIFY(!e.lastError().isEmpty());
        QCOMPARE(readFile(desktopFolder()), QByteArray("not a folder"));
        // Puts a real folder back, as init() removes just the export file and does not make the
        // desktop folder.
        removeTree(desktopFolder());
        QDir().mkpath(desktopFolder());
    }
};

QTEST_GUILESS_MAIN(ExportSettingsTest)
#include "tst_exportsettings.moc"
