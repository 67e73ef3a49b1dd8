// The parameter table on its own: names, the stored values by conversion, the
// JOY_AXIS and SKIP_GYRO_CALIB bit fields and the remote-mode mapping.
#include "session/ParameterTable.h"

#include <QSet>
#include <QtTest>

#include <cmath>
#include <limits>

// Checks ParameterTable through its static calls alone, with no session or gimbal. Names lead to
// indexes, and an index selects the conversion storedValue() applies: rounding, channel counting,
// a bit mask or plain truncation. The file orders are then held against hasStoredValue(), so that
// they list no parameter without a conversion. The remote-mode tests cover the low twelve bits of
// the mapping, the part that storedValue() drops from SKIP_GYRO_CALIB.
class ParameterTableTest : public QObject
{
    Q_OBJECT
private slots:
    void namesAndIndexesAgree()
    {
        const QStringList &names = ParameterTable::names();
        QCOMPARE(names.size(), ParameterTable::kCount);
        // A set drops duplicates, so an equal size proves the names unique; a repeated name could
        // not lead back to both of its indexes.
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
        // Valid indexes run from 0 to 89; one step outside on either side gives an empty name
        // instead of a failure.
        QCOMPARE(ParameterTable::nameAt(-1), QString());
        QCOMPARE(ParameterTable::nameAt(90), QString());
    }

    // The whole number a profile and the export hold for what the gimbal holds.
    void storedValueByConversion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("raw");
        QTest::addColumn<int>("stored");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();

        QTest::newRow("plain whole") << "PITCH_P" << 40.0f << 40;
        QTest::newRow("plain rounds up") << "PITCH_P" << 40.7f << 41;
        QTest::newRow("plain rounds down") << "PITCH_P" << 40.49f << 40;
        QTest::newRow("plain half up") << "PITCH_P" << 40.5f << 41;
        // Halves go up, not away from zero: floor(x + 0.5) turns 40.5 into 41 but -12.5 into -12,
        // and -12.51 into -13.
        QTest::newRow("negative half toward zero") << "GYROX_OFFSET" << -12.5f << -12;
        QTest::newRow("negative beyond half") << "GYROX_OFFSET" << -12.51f << -13;
        QTest::newRow("negative whole") << "RC_PITCH_TRIM" << -12.0f << -12;
        QTest::newRow("top of the range") << "YAW_I" << 65535.0f << 65535;
        QTest::newRow("bottom of the range") << "ROLL_POWER" << -65535.0f << -65535;
        // Finite values beyond int stop at its limits, while NaN and infinity become 0 in the rows
        // below.
        QTest::newRow("beyond int saturates") << "PITCH_P" << 3e9f << std::numeric_limits<int>::max();
        QTest::newRow("below int saturates") << "PITCH_P" << -3e9f << std::numeric_limits<int>::min();
        QTest::newRow("not a number") << "PITCH_P" << nan << 0;
        QTest::newRow("infinity") << "PITCH_P" << inf << 0;
        QTest::newRow("version") << "VERSION_Z" << 12.0f << 12;

        // Channels: shown from 1, stored as the gimbal counts them (from 0).
        QTest::newRow("channel first") << "SBUS_PITCH_CHAN" << 0.0f << 0;
        QTest::newRow("channel last") << "SBUS_MODE_CHAN" << 17.0f << 17;
        QTest::newRow("speed channel") << "PITCH_D" << 3.0f << 3;
        QTest::newRow("channel half up") << "YAW_D" << 2.5f << 3;
        QTest::newRow("channel below half") << "YAW_D" << 2.4f << 2;
        QTest::newRow("channel minus half") << "SBUS_ROLL_CHAN" << -0.5f << 0;
        QTest::newRow("channel minus one and a half") << "SBUS_ROLL_CHAN" << -1.5f << -1;
        // NaN counts as 0 in the shown numbering, which starts at 1, so the stored value is one
        // less, -1, and not the 0 a plain parameter gets.
        QTest::newRow("channel not a number, 0 shown") << "SBUS_YAW_CHAN" << nan << -1;
        // The value already sits at the lowest int, so going from shown to stored must not take
        // off one more and wrap around.
        QTest::newRow("channel below int") << "SBUS_YAW_CHAN" << -3e9f << std::numeric_limits<int>::min();

        // The input type keeps its entire-mode bit.
        QTest::newRow("input type with bit 8") << "RADIO_TYPE" << 257.0f << 257;
        QTest::newRow("input type rounds") << "RADIO_TYPE" << 15.5f << 16;

        // SKIP_GYRO_CALIB: the reuse flag and the bits above it, no mapping.
        QTest::newRow("gyro calib flag") << "SKIP_GYRO_CALIB" << float(0x1312) << 0x1000;
        QTest::newRow("gyro calib top nibble") << "SKIP_GYRO_CALIB" << float(0xF0FF) << 0xF000;
        QTest::newRow("gyro calib mapping only") << "SKIP_GYRO_CALIB" << float(0x0FFF) << 0;
        // Cut before masking: 8191 is 0x1FFF and keeps 0x1000, whereas rounding to 8192, 0x2000,
        // would clear the flag and set the bit above it.
        QTest::newRow("gyro calib truncated") << "SKIP_GYRO_CALIB" << 8191.9f << 0x1000;
        // As an int, -1 has all bits set, so the mask leaves 0xF000.
        QTest::newRow("gyro calib negative") << "SKIP_GYRO_CALIB" << -1.0f << 0xF000;
        QTest::newRow("gyro calib not a number") << "SKIP_GYRO_CALIB" << nan << 0;
        // truncate() turns infinity into the largest int, which the mask would reduce to 0xF000;
        // the 0 here needs a check for non-finite values first.
        QTest::newRow("gyro calib infinity") << "SKIP_GYRO_CALIB" << inf << 0;

        // JOY_AXIS whole: flags, request bit and above, truncated.
        QTest::newRow("joy axis flags") << "JOY_AXIS" << float(0x55) << 0x55;
        QTest::newRow("joy axis request bit") << "JOY_AXIS" << float(0x85) << 0x85;
        QTest::newRow("joy axis beyond a byte") << "JOY_AXIS" << float(0x1FF) << 0x1FF;
        // Rounding would make this 128, which is 0x80: the request bit set and all the flags below
        // it lost.
        QTest::newRow("joy axis truncated") << "JOY_AXIS" << 127.9f << 127;
        QTest::newRow("joy axis negative truncated") << "JOY_AXIS" << -3.7f << -3;
        QTest::newRow("joy axis minus infinity") << "JOY_AXIS" << -inf << 0;

        // Nothing is kept for these.
        QTest::newRow("no stored value") << "DIR_MOTOR_YAW" << 5.0f << 0;
        QTest::newRow("no stored value either") << "PAN_A_RATIO" << -7.0f << 0;
    }
    void storedValueByConversion()
    {
        QFETCH(QString, name);
        QFETCH(float, raw);
        QFETCH(int, stored);
        const int index = ParameterTable::indexOf(name);
        // A misspelt name gives -1, for which storedValue() returns 0, so rows that expect 0 would
        // pass without testing anything.
        QVERIFY(index >= 0);
        QCOMPARE(ParameterTable::storedValue(index, raw), stored);
    }

    void storedValueOutsideTheTable()
    {
        for (int index : {-1, ParameterTable::kCount, 65535}) {
            QVERIFY(!ParameterTable::hasStoredValue(index));
            QCOMPARE(ParameterTable::storedValue(index, 7.0f), 0);
        }
    }

    // The parameters the screens never show have no stored value, and no
    // file row: a profile or the export can only hold a known value.
    void filesHoldOnlyStoredValues()
    {
        const QStringList none = {"DIR_MOTOR_YAW", "RC_YAW_TRIM",  "TRIM_TILT",    "TRIM_PAN",   "ROLL_B_RATIO",
                                  "PAN_B_RATIO",   "TILT_A_RATIO", "ROLL_A_RATIO", "PAN_A_RATIO"};
        for (int index = 0; index < ParameterTable::kCount; ++index) {
            const QString name = ParameterTable::nameAt(index);
            // Compared in both directions: a listed name that gains a conversion fails, and so
            // does an unlisted one that loses it.
            QCOMPARE(ParameterTable::hasStoredValue(index), !none.contains(name));
        }
        QVector<int> inFiles = ParameterTable::profileOrder(true) + ParameterTable::exportOrder();
        for (int index : inFiles)
            QVERIFY2(ParameterTable::hasStoredValue(index), qPrintable(ParameterTable::nameAt(index)));
    }

    void truncateTowardZeroAndSaturate_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("positive fraction") << 40.7 << 40;
        QTest::newRow("negative fraction") << -40.7 << -40;
        QTest::newRow("NaN") << std::nan("") << 0;
        // Infinity goes to the limit here, unlike in storedValue(), where it becomes 0.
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
        // Position 0 takes bits 8-11, position 1 bits 4-7 and position 2 bits 0-3, each with its
        // own order of codes. Here index 1 at position 0 is code 3, index 2 at position 1 is 2 and
        // index 3 at position 2 is 1, hence 0x321. Together the four rows use every index from 0
        // to 3 once at each position.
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
        // Each call returns its code already shifted into place, so the three parts can be joined
        // with OR.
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
        // A refused position or index adds no bits to the OR. Zero is also a real code, for
        // example index 0 at position 0, so only remoteModeIndex() has a distinct answer for
        // failure, -1.
        QCOMPARE(ParameterTable::remoteModeCode(0, 4), 0);
        QCOMPARE(ParameterTable::remoteModeCode(1, -1), 0);
        QCOMPARE(ParameterTable::remoteModeCode(3, 1), 0);
        QCOMPARE(ParameterTable::remoteModeIndex(3, 0x321), -1);
        QCOMPARE(ParameterTable::remoteModeIndex(-1, 0x321), -1);
        // Codes the table does not hold.
        QCOMPARE(ParameterTable::remoteModeIndex(0, 0x400), -1);
        // Codes run from 0 to 3 in each group of four bits; this is a 4 in the group of position
        // 1.
        QCOMPARE(ParameterTable::remoteModeIndex(1, 0x40), -1);
        QCOMPARE(ParameterTable::remoteModeIndex(2, 0x4), -1);
    }
};

// Needs no display, since the table is tested without any window.
QTEST_GUILESS_MAIN(ParameterTableTest)
#include "tst_parametertable.moc"
