// The identity texts the window (through the gimbal model) and the command
// line both show: model names from the model code refined by the serial and
// base-mode codes, firmware texts from the VERSION_Z field, the unique id.
#include "session/GimbalIdentity.h"

#include <QtTest>

namespace {
// What the gimbal has not reported yet.
constexpr int kNeverFilled = -256;
} // namespace

// Compares the texts GimbalIdentity returns with the expected ones, all through one table.
// texts_data() calls GimbalIdentity while it builds the rows, so a row already holds the finished
// result, and texts() only compares the two strings. Functions with different arguments share the
// table because their results all end up as one string, lists of lines being joined first.
class GimbalIdentityTest : public QObject
{
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0x12 Fulmar_v2") << GimbalIdentity::modelName(0x12, 140, 0) << "Fulmar_v2";
        QTest::newRow("0x64 Egret_PE") << GimbalIdentity::modelName(0x64, 140, 0) << "Egret_PE";
        QTest::newRow("0xAA with base mode 170: SKUA") << GimbalIdentity::modelName(0xAA, 140, 170) << "WREN SKUA";
        QTest::newRow("0x3A with serial 1: WREN Q") << GimbalIdentity::modelName(0x3A, 1, 0) << "WREN Q";
        QTest::newRow("0xEA Unknown") << GimbalIdentity::modelName(0xEA, 140, 0) << "Unknown";
        // Where one code stands for several models the serial decides: 0x9A is WREN Sora for 140,
        // WREN-SM for 1, WREN-MR for 2 and Unknown for 5, so a serial without a match gets no
        // fallback name.
        const struct
        {
            int code, serial, base;
            const char *name;
        } models[] = {{0x01, 0, 0, "Dunlin"},   {0xAA, 1, 170, "Unknown"},     {0x0A, 0, 0, "WREN F"},
                      {0x3A, 140, 0, "WREN U"}, {0x9A, 140, 0, "WREN Sora"},   {0x9A, 1, 0, "WREN-SM"},
                      {0x9A, 2, 0, "WREN-MR"},  {0x9A, 5, 0, "Unknown"},       {0x9F, 0, 0, "WREN CG T2"},
                      {0x9B, 0, 0, "Osprey"},   {0x1B, 0, 0, "KIWI"},          {0xAE, 0, 0, "Nightjar"},
                      {0x2E, 0, 0, "Ruff"},     {0x6C, 0, 0, "Lapwing_2Axis"}, {0x03, 0, 0, "Plover"},
                      {0x00, 0, 0, "Unknown"},  {0xD4, 0, 0, "Unknown"},       {0x74, 0, 0, "Egret_2AXIS"}};
        for (const auto &m : models)
            QTest::newRow(qPrintable(QStringLiteral("0x%1 serial %2 base %3")
                                         .arg(m.code, 2, 16, QLatin1Char('0'))
                                         .arg(m.serial)
                                         .arg(m.base)))
                << GimbalIdentity::modelName(m.code, m.serial, m.base) << m.name;
        QTest::newRow("never reported") << GimbalIdentity::modelName(kNeverFilled, kNeverFilled, kNeverFilled)
                                        << "Unknown";
        QTest::newRow("7.8.1 Official") << GimbalIdentity::firmwareText(7, 8, 1) << "7.8.1 - Official";
        // The third argument packs two things: its low six bits are the number, and the value
        // shifted right by six picks the word, 0 Official, 1 Alpha, 2 Beta, 3 Preview. 0x80 is
        // 128, which gives number 0 and word 2.
        QTest::newRow("Beta in bits 6-7") << GimbalIdentity::firmwareText(7, 9, 0x80) << "7.9.0 - Beta";
        // 0x105 is 261: the low six bits give 5, but 261 >> 6 is 4, one past Preview, so the
        // number stays and the word is left out.
        QTest::newRow("z above the stabilities: no word") << GimbalIdentity::firmwareText(7, 9, 0x105) << "7.9.5";
        QTest::newRow("0.0.0") << GimbalIdentity::firmwareText(0, 0, 0) << "---";
        QTest::newRow("Alpha: 70 is z 6 with stability 1") << GimbalIdentity::firmwareText(7, 8, 70) << "7.8.6 - Alpha";
        QTest::newRow("Preview") << GimbalIdentity::firmwareText(7, 10, 192 + 63) << "7.10.63 - Preview";
        QTest::newRow("0.0.1") << GimbalIdentity::firmwareText(0, 0, 1) << "0.0.1 - Official";
        // The stability bits do not make a version: 64 leaves z at 0, so this is still 0.0.0.
        QTest::newRow("zero version with Alpha bits") << GimbalIdentity::firmwareText(0, 0, 64) << "---";
        QTest::newRow("parameters arrive as floats")
            << GimbalIdentity::firmwareText(7.0, 9.0, 2.0) << "7.9.2 - Official";
        QTest::newRow("never filled") << GimbalIdentity::firmwareText(kNeverFilled, kNeverFilled, kNeverFilled)
                                      << "---";
        // The low six bits of -256 are all clear, so masking alone would show 7.8.0; the unknown
        // part has to be noticed before that.
        QTest::newRow("z unknown") << GimbalIdentity::firmwareText(7, 8, kNeverFilled) << "---";
        QTest::newRow("not a number") << GimbalIdentity::firmwareText(QStringLiteral("x"), 1, 1) << "---";
        QTest::newRow("a part unknown") << GimbalIdentity::firmwareText(7, kNeverFilled, 1) << "---";
        QTest::newRow("version, numbers only") << GimbalIdentity::firmwareVersion(7, 10, 0x80 + 3) << "7.10.3";
        QTest::newRow("version 0.0.0 is none") << GimbalIdentity::firmwareVersion(0, 0, 64) << "";
        QTest::newRow("version, a part unknown") << GimbalIdentity::firmwareVersion(7, 8, kNeverFilled) << "";
        const quint16 words[6] = {12599, 20753, 58, 8249, 22617, 140};
        QTest::newRow("unique id from its words")
            << GimbalIdentity::uniqueId(words) << "12599 - 20753 - 58 - 8249 - 22617 - 140";
        // The break falls after the third word and the first line keeps its dash; the | makes the
        // place of the break part of the comparison.
        QTest::newRow("unique id in two lines")
            << GimbalIdentity::uniqueIdLines(GimbalIdentity::uniqueId(words)).join('|')
            << "12599 - 20753 - 58 -|8249 - 22617 - 140";
        // Six zero words still form a known id, unlike version 0.0.0, which counts as none.
        const quint16 zeros[6] = {};
        QTest::newRow("unique id of zero words")
            << GimbalIdentity::uniqueIdLines(GimbalIdentity::uniqueId(zeros)).join('|') << "0 - 0 - 0 -|0 - 0 - 0";
        QTest::newRow("unique id unknown: no lines") << GimbalIdentity::uniqueIdLines(QString()).join('|') << "";
        QTest::newRow("part of an id: no lines")
            << GimbalIdentity::uniqueIdLines(QStringLiteral("1 - 2 - 3")).join('|') << "";
    }

    void texts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(GimbalIdentityTest)
#include "tst_gimbalidentity.moc"
