#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

// The gimbal's 90 numbered parameters, one record each: the name in index
// order, the slots its stored value is read back from (what profile files and
// the export have always held) and the conversion on the way, the editor's
// limits, its row in a profile file, its label and rows in the settings export, and
// its place in the tuning save. Everything that needs a parameter name reads
// it from here. Pure data and arithmetic, no state.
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
    static constexpr int kVersionX = 0;
    static constexpr int kVersionY = 67;
    static constexpr int kVersionZ = 68;

    enum class Conversion {
        Plain,         // the float value itself
        PlusOne,       // channels: the gimbal counts from 0, the screens from 1
        RadioType,     // float to the type slot, bit 8 as 0/1 to the mode slot
        SkipGyroCalib, // bits 12-15 and bits 0-11 as integers to two slots
        JoyAxis,       // integer to the mode slot, bits 0-6 as flags
    };

    // What a value editor on the screens may show and accept. `scale` is the
    // factor between the shown value and the one the gimbal holds (shown x scale).
    struct Editor
    {
        bool defined = false; // false: no editor limits recorded
        double min = -65535;
        double max = 65535;
        int decimals = 0;
        int scale = 1;
    };

    static const QStringList &names();
    // Position of `name` in the table, -1 when it is not a parameter name.
    static int indexOf(const QString &name);
    // Empty for an index outside the table.
    static QString nameAt(int index);
    // Every slot parameter `index` writes on receipt (JOY_AXIS flags included).
    static QVector<int> slotsOf(int index);
    static Conversion conversionOf(int index);

    // The slot a profile and the export read the value from: the first slot
    // filled on receipt; -1 for a parameter without slots.
    static int primarySlot(int index);
    static Editor editorOf(int index);
    // The identity the gimbal reports (firmware version, serial code); it
    // never takes a write.
    static bool isReadOnly(int index);
    // Why `value` may not be written to parameter `index`, in words; empty
    // when it may. The gimbal holds whole numbers, within the editor's range
    // (shown range times scale) where one is recorded, else within +-65535.
    static QString refusal(int index, double value);

    // Parameters stored in a profile file, in file order. The desktop export
    // also holds the rows kept out of the user's own profiles.
    static QVector<int> profileOrder(bool desktopExport);
    // The value a profile or the export holds for parameter `index`: the
    // primary slot as an integer, channels counted from 0 as the gimbal does.
    static int storedValue(int index, const QVariantList &buffer);
    // The same for the number the gimbal holds.
    static int storedValue(int index, float raw);

    // Rows of the settings export, in file order (a parameter may repeat).
    static QVector<int> exportOrder();
    // Empty for a parameter without an export label.
    static QString exportLabel(int index);

    // Parameters the tuning save writes, in the order it writes them.
    static QVector<int> tuningSaveOrder();

    // Writes the slots of parameter `index` for `value` into `buffer`.
    // Writes nothing and returns false for an index outside the table or a
    // value that is not finite; slots beyond the buffer's end are skipped.
    static bool spread(int index, float value, QVariantList &buffer);

    // Float to integer toward zero, saturating at the int range; NaN gives 0.
    static int truncate(float value);
    static int truncate(double value);

    // Named parts of the bit-field parameters (JOY_AXIS, RADIO_TYPE,
    // SKIP_GYRO_CALIB), so that no screen does bit arithmetic. Empty for the
    // others. A flag part reads as a bool, a number part as an int.
    static QStringList partsOf(int index);
    // Part `part` of `raw`; invalid for an unknown part.
    static QVariant partOf(int index, const QString &part, int raw);
    // `raw` with part `part` set to `value`; false (and `out` untouched) for
    // an unknown part or a value the part cannot hold.
    static bool withPart(int index, const QString &part, const QVariant &value, int raw, int *out);

    // The remote-mode mapping packed into bits 0-11 of SKIP_GYRO_CALIB.
    // Position 0 low, 1 middle, 2 high; mode index 0-3. Anything else gives 0.
    static int remoteModeCode(int position, int modeIndex);
    // Inverse: mode index held by `value` for level 0 (low), 1 (middle) or
    // 2 (high); -1 for an unknown level or code.
    static int remoteModeIndex(int level, int value);
};
