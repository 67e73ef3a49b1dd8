#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// The gimbal's 90 numbered parameters: their names in index order, the
// value-buffer slots each one fills on receipt, and the conversion on the way.
// Pure data and arithmetic, no state.
class ParameterTable
{
public:
    static constexpr int kCount = 90;

    // Indexes with handling beyond a plain slot copy.
    static constexpr int kRadioType = 28;
    static constexpr int kDirMotorRoll = 25;
    static constexpr int kSkipGyroCalib = 50;
    static constexpr int kJoyAxis = 63;
    static constexpr int kOvalOffset = 71;
    // Parameters a profile from another gimbal must not change unasked.
    static constexpr int kSerialNumber = 1;
    static constexpr int kBaudRateCom2 = 78;
    static constexpr int kBaudRateCom4 = 79;

    enum class Conversion {
        Plain,         // the float value itself
        PlusOne,       // channels: the gimbal counts from 0, the screens from 1
        RadioType,     // float to the type slot, bit 8 as 0/1 to the mode slot
        SkipGyroCalib, // bits 12-15 and bits 0-11 as integers to two slots
        JoyAxis,       // integer to the mode slot, bits 0-6 as flags
    };

    static const QStringList &names();
    // Position of `name` in the table, -1 when it is not a parameter name.
    static int indexOf(const QString &name);
    // Empty for an index outside the table.
    static QString nameAt(int index);
    // Every slot parameter `index` writes on receipt (JOY_AXIS flags included).
    static QVector<int> slotsOf(int index);
    static Conversion conversionOf(int index);

    // Writes the slots of parameter `index` for `value` into `buffer`.
    // Writes nothing and returns false for an index outside the table or a
    // value that is not finite; slots beyond the buffer's end are skipped.
    static bool spread(int index, float value, QVariantList &buffer);

    // Float to integer toward zero, saturating at the int range; NaN gives 0.
    static int truncate(float value);
    static int truncate(double value);

    // The remote-mode mapping packed into bits 0-11 of SKIP_GYRO_CALIB.
    // Position 0 low, 1 middle, 2 high; mode index 0-3. Anything else gives 0.
    static int remoteModeCode(int position, int modeIndex);
    // Inverse: mode index held by `value` for level 0 (low), 1 (middle) or
    // 2 (high); -1 for an unknown level or code.
    static int remoteModeIndex(int level, int value);
};
