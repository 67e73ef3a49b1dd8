#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The gimbal's 90 numbered parameters, one record each: the name in index
// order, its conversion and whether it has a stored value (the whole number
// profile files and the export hold), the editor's limits, its row in a
// profile file, its label and rows in the settings export, and its place in
// the tuning save. Everything that needs a parameter name reads
// it from here. Pure data and arithmetic, no state.
class ParameterTable
{
public:
    static constexpr int kCount = 90;

    // Indexes with handling beyond a plain value.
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

    // How a value is shown and stored.
    enum class Conversion {
        Plain,         // stored rounded half up
        PlusOne,       // channels: the gimbal counts from 0, the screens from 1
        SkipGyroCalib, // stored: bits 12-15 only (the remote-mode mapping stays out)
        JoyAxis,       // stored whole, truncated: the flags and the request bit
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
    static Conversion conversionOf(int index);
    // False for the parameters no file ever holds; their stored value is 0.
    static bool hasStoredValue(int index);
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
    // The whole number a profile or the export holds for the value `raw` the
    // gimbal holds: rounded half up (channels in the screens' count, kept in
    // the gimbal's), SKIP_GYRO_CALIB's top bits, JOY_AXIS truncated whole.
    // 0 for an index outside the table or without a stored value.
    static int storedValue(int index, float raw);

    // Rows of the settings export, in file order (a parameter may repeat).
    static QVector<int> exportOrder();
    // Empty for a parameter without an export label.
    static QString exportLabel(int index);

    // Parameters the tuning save writes, in the order it writes them.
    static QVector<int> tuningSaveOrder();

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
