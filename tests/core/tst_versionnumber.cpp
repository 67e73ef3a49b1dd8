/*
 * Checks how version values, given as text or as lists, are ordered and how they split into
 * numbers. One table holds pairs with their expected order, and a single test runs a pair both
 * ways round, so a row also proves its mirror image. A second table pins the splitting by itself,
 * down to text that holds no number.
 */
#include "core/VersionNumber.h"

#include <QtTest>

// One order for the application's update, the firmware screens and the
// command line.
class VersionNumberTest : public QObject
{
    Q_OBJECT
private slots:
    void order_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("order");
        // Takes QVariant so that text and lists fit one column. Streaming a bare literal would
        // store a QString, which does not match the declared column type and stops the test.
        auto row = [](const char *tag, const QVariant &a, const QVariant &b, int order) {
            QTest::newRow(tag) << a << b << order;
        };
        row("last part higher", "1.4.9.7", "1.4.9.6", 1);
        row("equal", "1.4.9.6", "1.4.9.6", 0);
        row("shorter but higher", "1.5", "1.4.9.6", 1);
        row("older", "1.4.8.9", "1.4.9.6", -1);
        row("numbers, not text", "1.4.10", "1.4.9", 1);
        row("7.10.0 after 7.9.0", "7.10.0", "7.9.0", 1);
        row("10.0.0 after 9.9.9", "10.0.0", "9.9.9", 1);
        row("a further part counts", "1.4.9.6.1", "1.4.9.6", 1);
        // Trailing zeros make no version newer: neither is an update of the other.
        row("1.4.0 is 1.4", "1.4.0", "1.4", 0);
        row("7.7 is 7.7.0", "7.7", "7.7.0", 0);
        row("7.8.1.0 is 7.8.1", "7.8.1.0", "7.8.1", 0);
        row("tag letter dropped", "v7.2.1", "7.2.1", 0);
        row("tag letter, newer", "v7.8.2", "7.8.1", 1);
        row("suffix after the number ignored", "1.2.3_Beta", "1.2.3", 0);
        // The last part "4-rc1" counts as 4, which is above 3.
        row("suffix with a dash", "1.2.4-rc1", "1.2.3", 1);
        row("release folder name", "1.2.3_Official_2021-05-10", "1.2.2", 1);
        row("empty is the lowest", "", "0.0.1", -1);
        row("empty is no version at all", "", "0.0.0", 0);
        row("spaces around parts", " 7 . 8 . 2 ", "7.8.1", 1);
        row("list against text", QVariantList{7, 8, 1}, "7.8.1", 0);
        row("text parts of a release", QStringList{"7", "9", "0"}, QVariantList{7, 8, 1}, 1);
        row("list, newer major", QVariantList{8, 0, 0}, QVariantList{7, 10, 3}, 1);
        row("list, a fourth part", QStringList{"7", "8", "1", "2"}, QVariantList{7, 8, 1}, 1);
        row("list, a fourth zero", QStringList{"7", "8", "1", "0"}, QVariantList{7, 8, 1}, 0);
    }
    void order()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, order);
        QCOMPARE(VersionNumber::compare(a, b), order);
        // Swapping the arguments must negate the result; for equal versions that is 0 both ways,
        // and neither is newer.
        QCOMPARE(VersionNumber::compare(b, a), -order);
        QCOMPARE(VersionNumber::isNewer(a, b), order > 0);
        QCOMPARE(VersionNumber::isNewer(b, a), order < 0);
    }

    void partsByLeadingDigits_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QVector<qlonglong>>("parts");
        QTest::newRow("plain") << QVariant("1.10.0") << QVector<qlonglong>{1, 10, 0};
        QTest::newRow("tag") << QVariant("V7.2.1") << QVector<qlonglong>{7, 2, 1};
        // The third part ends at its first non-digit, so the date behind it adds no parts.
        QTest::newRow("folder suffix") << QVariant("1.2.3_Official_2021-05-10") << QVector<qlonglong>{1, 2, 3};
        QTest::newRow("no digits") << QVariant("beta") << QVector<qlonglong>{0};
        // A list may mix integers, doubles and text: 8.0 becomes 8 and "1" becomes 1.
        QTest::newRow("numbers") << QVariant(QVariantList{7, 8.0, "1"}) << QVector<qlonglong>{7, 8, 1};
    }
    void partsByLeadingDigits()
    {
        QFETCH(QVariant, version);
        QFETCH(QVector<qlonglong>, parts);
        QCOMPARE(VersionNumber::parts(version), parts);
    }
};

QTEST_MAIN(VersionNumberTest)
#include "tst_versionnumber.moc"
