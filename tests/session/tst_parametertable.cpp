// The parameter table on its own: names and slots, value conversions, the
// JOY_AXIS and SKIP_GYRO_CALIB bit fields and the remote-mode mapping.
#include "session/ParameterTable.h"

#include <QSet>
#include <QtTest>

#include <cmath>
#include <limits>

using Slots = QVector<QPair<int, QVariant>>;
Q_DECLARE_METATYPE(Slots)

namespace {

// The value list a stored value is read back from: 255 entries, each marked
// unwritten until a parameter spreads into it.
constexpr int kBufferSize = 255;
constexpr int kUnwritten = -256;

QVariantList freshBuffer()
{
    QVariantList b;
    for (int i = 0; i < kBufferSize; ++i)
        b.append(kUnwritten);
    return b;
}

} // namespace

class ParameterTableTest : public QObject
{
    Q_OBJECT
private slots:
    void namesAndIndexesAgree()
    {
        const QStringList &names = ParameterTable::names();
        QCOMPARE(names.size(), ParameterTable::kCount);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), ParameterTable::kCount);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(ParameterTable::indexOf(names.at(i)), i);
            QCOMPARE(ParameterTable::nameAt(i), names.at(i));
        }
        // Anchors the screens and profiles rely on.
        QCOMPARE(ParameterTable::indexOf("PITCH_P"), 2);
        QCOMPARE(ParameterTable::indexOf("JOY_AXIS"), 63);
        QCOMPARE(ParameterTable::indexOf("GIMBAL_OVAN_OFFSET"), 71);
        QCOMPARE(ParameterTable::indexOf("MOUNTING_MODE"), 89);
        QCOMPARE(ParameterTable::indexOf("pitch_p"), -1);
        QCOMPARE(ParameterTable::indexOf(QString()), -1);
        QCOMPARE(ParameterTable::nameAt(-1), QString());
        QCOMPARE(ParameterTable::nameAt(90), QString());
    }

    // Every slot belongs to one parameter at most, and lies inside the buffer.
    void slotsAreDistinctAndInsideTheBuffer()
    {
        QHash<int, int> owner;
        for (int i = 0; i < ParameterTable::kCount; ++i) {
            for (int slot : ParameterTable::slotsOf(i)) {
                QVERIFY2(slot >= 0 && slot < kBufferSize, qPrintable(QString::number(slot)));
                QVERIFY2(!owner.contains(slot),
                         qPrintable(QStringLiteral("slot %1 of %2 and %3").arg(slot).arg(owner.value(slot)).arg(i)));
                owner.insert(slot, i);
            }
        }
        // Parameters the screens never show write nothing.
        for (int i : {26, 53, 65, 66, 84, 85, 86, 87, 88})
            QVERIFY2(ParameterTable::slotsOf(i).isEmpty(), qPrintable(ParameterTable::nameAt(i)));
    }

    void spreadWritesTheConvertedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("value");
        QTest::addColumn<Slots>("expected");

        QTest::newRow("plain float") << "PITCH_P" << 40.7f << Slots{{19, QVariant(40.7f)}};
        QTest::newRow("negative float") << "GYROX_OFFSET" << -12.5f << Slots{{48, QVariant(-12.5f)}};
        QTest::newRow("channel plus one")
            << "SBUS_PITCH_CHAN" << 3.0f << Slots{{65, QVariant(4.0f)}, {87, QVariant(4.0f)}, {109, QVariant(4.0f)}};
        QTest::newRow("tilt speed channel plus one")
            << "PITCH_D" << 0.0f << Slots{{59, QVariant(1.0f)}, {78, QVariant(1.0f)}, {103, QVariant(1.0f)}};
        QTest::newRow("mode channel plus one")
            << "SBUS_MODE_CHAN" << 17.0f << Slots{{61, QVariant(18.0f)}, {81, QVariant(18.0f)}, {105, QVariant(18.0f)}};
        QTest::newRow("four smoothing slots")
            << "RC_ROLL_LPF" << 5.0f
            << Slots{{71, QVariant(5.0f)}, {95, QVariant(5.0f)}, {115, QVariant(5.0f)}, {163, QVariant(5.0f)}};
        QTest::newRow("radio type bit 8 set")
            << "RADIO_TYPE" << 257.0f << Slots{{141, QVariant(257.0f)}, {202, QVariant(1)}};
        QTest::newRow("radio type bit 8 clear")
            << "RADIO_TYPE" << 15.0f << Slots{{141, QVariant(15.0f)}, {202, QVariant(0)}};
        QTest::newRow("radio type bit 9 only")
            << "RADIO_TYPE" << 512.0f << Slots{{141, QVariant(512.0f)}, {202, QVariant(0)}};
        QTest::newRow("skip gyro calib split")
            << "SKIP_GYRO_CALIB" << float(0x1312) << Slots{{172, QVariant(0x1000)}, {52, QVariant(0x312)}};
        QTest::newRow("skip gyro calib high nibble")
            << "SKIP_GYRO_CALIB" << float(0xF0FF) << Slots{{172, QVariant(0xF000)}, {52, QVariant(0x0FF)}};
        QTest::newRow("oval offset slot") << "GIMBAL_OVAN_OFFSET" << -3.0f << Slots{{158, QVariant(-3.0f)}};
        QTest::newRow("version") << "VERSION_Z" << 12.0f << Slots{{136, QVariant(12.0f)}};
    }
    void spreadWritesTheConvertedValues()
    {
        QFETCH(QString, name);
        QFETCH(float, value);
        QFETCH(Slots, expected);
        QVariantList buffer = freshBuffer();
        QVERIFY(ParameterTable::spread(ParameterTable::indexOf(name), value, buffer));
        QSet<int> touched;
        for (const auto &e : expected) {
            QCOMPARE(buffer.at(e.first).userType(), e.second.userType());
            QCOMPARE(buffer.at(e.first), e.second);
            touched.insert(e.first);
        }
        // Nothing else changed.
        for (int i = 0; i < buffer.size(); ++i)
            if (!touched.contains(i))
                QVERIFY2(buffer.at(i) == QVariant(kUnwritten), qPrintable(QString::number(i)));
    }

    void joyAxisBits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QVector<bool>>("flags"); // slots 124, 127, 149, 161, 170, 174, 185
        QTest::newRow("0x85 tilt and roll reverse")
            << 0x85 << QVector<bool>{true, false, true, false, false, false, false};
        QTest::newRow("none") << 0 << QVector<bool>{false, false, false, false, false, false, false};
        QTest::newRow("all seven") << 0x7F << QVector<bool>{true, true, true, true, true, true, true};
        QTest::newRow("pan reverse, home return, pan abs")
            << (0x02 | 0x08 | 0x40) << QVector<bool>{false, true, false, true, false, false, true};
        QTest::newRow("drift flags") << 0x30 << QVector<bool>{false, false, false, false, true, true, false};
    }
    void joyAxisBits()
    {
        QFETCH(int, value);
        QFETCH(QVector<bool>, flags);
        QVariantList buffer = freshBuffer();
        QVERIFY(ParameterTable::spread(ParameterTable::kJoyAxis, float(value), buffer));
        QCOMPARE(buffer.at(152), QVariant(value));
        const int flagSlots[] = {124, 127, 149, 161, 170, 174, 185};
        for (int bit = 0; bit < 7; ++bit)
            QCOMPARE(buffer.at(flagSlots[bit]), QVariant(flags.at(bit)));
    }

    void badInputWritesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("value");
        QTest::newRow("index 90") << 90 << 1.0f;
        QTest::newRow("negative index") << -1 << 1.0f;
        QTest::newRow("huge index") << 65535 << 1.0f;
        QTest::newRow("NaN") << 2 << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinity") << 63 << std::numeric_limits<float>::infinity();
        QTest::newRow("minus infinity") << 50 << -std::numeric_limits<float>::infinity();
    }
    void badInputWritesNothing()
    {
        QFETCH(int, index);
        QFETCH(float, value);
        QVariantList buffer = freshBuffer();
        QVERIFY(!ParameterTable::spread(index, value, buffer));
        QCOMPARE(buffer, freshBuffer());
    }

    void shortBufferIsNotOverrun()
    {
        QVariantList buffer;
        for (int i = 0; i < 100; ++i)
            buffer.append(0);
        QVERIFY(ParameterTable::spread(ParameterTable::indexOf("RADIO_TYPE"), 257.0f, buffer));
        QCOMPARE(buffer.size(), 100);
        QVERIFY(ParameterTable::spread(ParameterTable::kJoyAxis, 127.0f, buffer));
        QCOMPARE(buffer.size(), 100);
    }

    void truncateTowardZeroAndSaturate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("positive fraction") << 40.7 << 40;
        QTest::newRow("negative fraction") << -40.7 << -40;
        QTest::newRow("NaN") << std::nan("") << 0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<int>::max();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << std::numeric_limits<int>::min();
        QTest::newRow("beyond int") << 1e20 << std::numeric_limits<int>::max();
        QTest::newRow("below int") << -1e20 << std::numeric_limits<int>::min();
    }
    void truncateTowardZeroAndSaturate()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(ParameterTable::truncate(value), expected);
        QCOMPARE(ParameterTable::truncate(float(value)), expected);
    }

    void remoteModeRoundTrip_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("mid");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("code");
        QTest::newRow("1 2 3") << 1 << 2 << 3 << 0x321;
        QTest::newRow("0 0 0") << 0 << 0 << 0 << 0x013;
        QTest::newRow("3 3 2") << 3 << 3 << 2 << 0x230;
        QTest::newRow("2 1 1") << 2 << 1 << 1 << 0x102;
    }
    void remoteModeRoundTrip()
    {
        QFETCH(int, low);
        QFETCH(int, mid);
        QFETCH(int, high);
        QFETCH(int, code);
        const int packed = ParameterTable::remoteModeCode(0, low) | ParameterTable::remoteModeCode(1, mid)
            | ParameterTable::remoteModeCode(2, high);
        QCOMPARE(packed, code);
        // The reuse flag in bit 12 does not disturb decoding.
        for (int value : {code, code | 0x1000}) {
            QCOMPARE(ParameterTable::remoteModeIndex(0, value), low);
            QCOMPARE(ParameterTable::remoteModeIndex(1, value), mid);
            QCOMPARE(ParameterTable::remoteModeIndex(2, value), high);
        }
    }

    void remoteModeOutOfRange()
    {
        QCOMPARE(ParameterTable::remoteModeCode(0, 4), 0);
        QCOMPARE(ParameterTable::remoteModeCode(1, -1), 0);
        QCOMPARE(ParameterTable::remoteModeCode(3, 1), 0);
        QCOMPARE(ParameterTable::remoteModeIndex(3, 0x321), -1);
        QCOMPARE(ParameterTable::remoteModeIndex(-1, 0x321), -1);
        // Codes the table does not hold.
        QCOMPARE(ParameterTable::remoteModeIndex(0, 0x400), -1);
        QCOMPARE(ParameterTable::remoteModeIndex(1, 0x40), -1);
        QCOMPARE(ParameterTable::remoteModeIndex(2, 0x4), -1);
    }
};

QTEST_GUILESS_MAIN(ParameterTableTest)
#include "tst_parametertable.moc"
