// The settings export against a real desktop folder: the whole file against a
// hand-written table, then the rows with their own rules.
#include "core/SharedState.h"
#include "profiles/ExportSettings.h"
#include "support/StoreTestEnv.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace StoreTestEnv;

namespace {

QString csvPath()
{
    return desktopFolder() + QStringLiteral("/KorvelCustomerProfile.csv");
}

void fillBuffer()
{
    QVariantList &b = SharedState::valueBuffer();
    for (int slot = 0; slot < SharedState::kBufferSize; ++slot)
        b[slot] = double(slot);
    b[46] = -12.0;
    b[65] = 1.0; // a channel of 1 is written as 0
    b[140] = 4;
    b[138] = QStringLiteral("0011AABB");
    b[139] = QStringLiteral("CCDD2233");
    b[134] = 7;
    b[135] = 8;
    b[136] = 67;
    b[141] = 15;
    b[202] = 1;
}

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
private slots:
    void initTestCase()
    {
        QVERIFY2(isolated(), "run through tests/run_isolated.sh");
        TestEnv::setApplicationIdentity();
    }

    void init()
    {
        SharedState::resetValueBuffer();
        removeTree(csvPath());
    }

    void fileMatchesTable()
    {
        fillBuffer();
        ExportSettings exporter;
        QCOMPARE(exporter.filePath(), csvPath());
        exporter.createFile();
        QCOMPARE(readFile(csvPath()), readFile(sourceData("profiles", "export_filled.csv")));
    }

    void unfilledBufferStillGives55Rows()
    {
        ExportSettings exporter;
        exporter.createFile();
        const QList<QByteArray> r = rows();
        QCOMPARE(r.size(), 55);
        QCOMPARE(r.at(0), QByteArray("Gimbal Model ,Unknown"));
        QCOMPARE(r.at(1), QByteArray("UDID ,-256-256"));
        QCOMPARE(r.at(2), QByteArray("Firmware Version,-256.-256.-256"));
        QCOMPARE(r.at(3), QByteArray("Tilt Stiffness,-256"));
        QCOMPARE(r.at(32), QByteArray("Remote Mode channel,-257"));
        QCOMPARE(r.at(54), QByteArray("Mounting Mode ,"));
    }

    void modelRow_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("4") << QVariant(4) << QByteArray("Gimbal Model ,Egret");
        QTest::newRow("4 as float") << QVariant(4.0) << QByteArray("Gimbal Model ,Egret");
        QTest::newRow("58") << QVariant(58) << QByteArray("Gimbal Model ,Wren U");
        QTest::newRow("116") << QVariant(116) << QByteArray("Gimbal Model ,Egret_2AXIS");
        QTest::newRow("202") << QVariant(202) << QByteArray("Gimbal Model ,WREN SC");
        QTest::newRow("missing 5") << QVariant(5) << QByteArray("Gimbal Model ,Unknown");
        QTest::newRow("missing 0") << QVariant(0) << QByteArray("Gimbal Model ,Unknown");
    }
    void modelRow()
    {
        QFETCH(QVariant, code);
        QFETCH(QByteArray, row);
        SharedState::valueBuffer()[140] = code;
        ExportSettings().createFile();
        QCOMPARE(rows().value(0), row);
    }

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
        QVariantList &b = SharedState::valueBuffer();
        b[134] = x;
        b[135] = y;
        b[136] = z;
        ExportSettings().createFile();
        QCOMPARE(rows().value(2), row);
    }

    void mountingRow_data()
    {
        QTest::addColumn<int>("rcTypeMode");
        QTest::addColumn<int>("rcType");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("mode bit wins over 15") << 1 << 15 << QByteArray("Mounting Mode ,Entire Viradari");
        QTest::newRow("mode bit wins over 16") << 1 << 16 << QByteArray("Mounting Mode ,Entire Viradari");
        QTest::newRow("15") << 0 << 15 << QByteArray("Mounting Mode ,Default");
        QTest::newRow("16") << 0 << 16 << QByteArray("Mounting Mode ,Airpeak");
        QTest::newRow("16 with mode 2") << 2 << 16 << QByteArray("Mounting Mode ,Airpeak");
        QTest::newRow("other") << 0 << 3 << QByteArray("Mounting Mode ,");
    }
    void mountingRow()
    {
        QFETCH(int, rcTypeMode);
        QFETCH(int, rcType);
        QFETCH(QByteArray, row);
        SharedState::valueBuffer()[202] = rcTypeMode;
        SharedState::valueBuffer()[141] = rcType;
        ExportSettings().createFile();
        QCOMPARE(rows().value(54), row);
    }

    void secondExportReplacesFirst()
    {
        fillBuffer();
        ExportSettings exporter;
        exporter.createFile();
        SharedState::resetValueBuffer();
        SharedState::valueBuffer()[19] = 3;
        exporter.createFile();
        const QList<QByteArray> r = rows();
        QCOMPARE(r.size(), 55);
        QCOMPARE(r.at(0), QByteArray("Gimbal Model ,Unknown"));
        QCOMPARE(r.at(3), QByteArray("Tilt Stiffness,3"));
    }

    void missingDesktopIsMade()
    {
        removeTree(desktopFolder());
        ExportSettings().createFile();
        QCOMPARE(rows().size(), 55);
    }

    void desktopThatCannotExistWritesNothing()
    {
        removeTree(desktopFolder());
        QVERIFY(writeFile(desktopFolder(), "not a folder"));
        ExportSettings().createFile();
        QCOMPARE(readFile(desktopFolder()), QByteArray("not a folder"));
        removeTree(desktopFolder());
        QDir().mkpath(desktopFolder());
    }
};

QTEST_GUILESS_MAIN(ExportSettingsTest)
#include "tst_exportsettings.moc"
