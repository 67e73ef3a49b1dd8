/*
 * Table-driven check that a string counts as a bare file name: a row pairs a name with the
 * expected verdict, so inner dots and dashes pass while dot-only names and names holding a
 * separator fail.
 */
#include "core/PlainFileName.h"

#include <QtTest>

class PlainFileNameTest : public QObject
{
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain") << "profile1.xml" << true;
        QTest::newRow("dashes") << "a---b---c.xml" << true;
        QTest::newRow("dots inside") << "v1..2.hex" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("parent path") << "../evil.xml" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("backslash") << "..\\evil.xml" << false;
        // Joined from pieces because a plain literal would end at the embedded NUL.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
    }
    void rule()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(PlainFileName::isPlain(name), plain);
    }
};

QTEST_MAIN(PlainFileNameTest)
#include "tst_plainfilename.moc"
