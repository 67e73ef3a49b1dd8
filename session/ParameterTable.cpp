/*
 * Keeps one static table of gimbal parameters and answers lookups on it: names, limits, stored
 * values and file layouts. rows() builds the table on first use, and names() and indexOf() derive
 * their own lists from it, so one edit to a row reaches them all. The order functions turn the
 * position columns into lists of parameter indexes. storedValue() turns a raw value into the whole
 * number kept in a file, and refusal() checks a value meant for a write. A second set of small
 * tables names the parts of three bit fields, which partOf() reads and withPart() changes inside a
 * raw value.
 */
#include "session/ParameterTable.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Conversion = ParameterTable::Conversion;

// Read by profileOrder() alone, which leaves out DesktopOnly rows unless its argument asks for the
// desktop export. The settings export and the tuning save ignore it.
enum class Store {
    Always,      // every profile file
    DesktopOnly, // the desktop export only
};

// Rows in the table run from 0 to 49 without a gap or a repeat; the desktop-only ones are 40 to
// 42.
struct Stored
{
    int row; // position in the file, -1 when not stored
    Store store;
};

// Label and rows are independent: MOTOR_FREQ has a label and an empty row list, so exportLabel()
// answers for it while exportOrder() does not list it.
struct Exported
{
    const char *label; // nullptr: no label
    QVector<int> rows; // positions in the settings export
};

// Limits are in shown units, and the gimbal holds shown x scale. {-2, 2, 1, 10} therefore means
// one decimal on screen and held values from -20 to 20.
struct Limits
{
    double min, max;
    // A row that gives only min and max gets these defaults: whole numbers, held exactly as shown.
    int decimals = 0;
    int scale = 1;
};

// Members are filled by position from the brace lists in rows(), so their order must match the
// columns there. The parameter number is not a member: it is the row's position in the table.
struct Row
{
    const char *name;
    Conversion conversion;
    bool hasStoredValue; // false: never in a file, stored as 0
    Limits editor;
    Stored stored;
    Exported exported;
    int saveOrder; // position in the tuning save, -1 when it does not write it
};

constexpr bool kValue = true;
constexpr bool kNoValue = false;

// min > max marks a parameter without editor limits.
constexpr Limits kNoEditor = {1, 0, 0, 1};
// profileOrder() skips a negative row first, so the store given here has no effect.
const Stored kNotStored = {-1, Store::Always};
const Exported kNotExported = {nullptr, {}};
constexpr int kNotSaved = -1;

// In index order. Columns: name, conversion, whether it has a stored value,
// editor limits {min, max[, decimals, scale]},
// profile row, export label and rows, tuning save position.
// The export lists the output and gyro filters (YAW_I, GYRO_LPF) twice on purpose.
// clang-format off
const QVector<Row> &rows()
{
    // Built once, on the first call. Position is the parameter number, so inserting or reordering
    // rows shifts numbers that constants such as kJoyAxis = 63 rely on.
    static const QVector<Row> table = {
        {"VERSION_X", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"SERIAL_NUMBER", Conversion::Plain, kValue,
         kNoEditor, {45, Store::Always}, kNotExported, kNotSaved},
        {"PITCH_P", Conversion::Plain, kValue,
         {0, 65535}, {0, Store::Always}, {"Tilt Stiffness", {0}}, 0},
        {"PITCH_I", Conversion::Plain, kValue,
         {0, 255}, {8, Store::Always}, {"Gain", {10}}, 14},
        {"PITCH_D", Conversion::PlusOne, kValue,
         {0, 18}, {31, Store::Always}, {"Remote Tilt Speed channel", {39}}, 36},
        {"ROLL_P", Conversion::Plain, kValue,
         {0, 65535}, {1, Store::Always}, {"Roll Stiffness", {1}}, 1},
        {"ROLL_I", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"ROLL_D", Conversion::Plain, kValue,
         kNoEditor, {13, Store::Always}, {"Tilt Lock Enable", {15}}, 6},
        {"YAW_P", Conversion::Plain, kValue,
         {0, 65535}, {2, Store::Always}, {"Pan Stiffness", {2}}, 2},
        {"YAW_I", Conversion::Plain, kValue,
         {0, 65535}, {3, Store::Always}, {"Output Filter", {3, 5}}, 25},
        {"YAW_D", Conversion::PlusOne, kValue,
         {0, 18}, {32, Store::Always}, {"Remote Pan Speed channel", {40}}, 37},
        {"PITCH_POWER", Conversion::Plain, kValue,
         {0, 255}, {5, Store::Always}, {"Tilt HoldStrength", {7}}, 11},
        {"ROLL_POWER", Conversion::Plain, kValue,
         {-180, 180}, {6, Store::Always}, {"Roll HoldStrength", {8}}, 12},
        {"YAW_POWER", Conversion::Plain, kValue,
         {0, 255}, {7, Store::Always}, {"Pan HoldStrength", {9}}, 13},
        {"PITCH_FOLLOW", Conversion::Plain, kValue,
         {0, 180}, {10, Store::Always}, {"Tilt Follow Speed", {12}}, 3},
        {"ROLL_FOLLOW", Conversion::Plain, kValue,
         {-3276.8, 3276.7, 1, 10}, kNotStored, kNotExported, 45},
        {"YAW_FOLLOW", Conversion::Plain, kValue,
         {0, 180}, {14, Store::Always}, {"Pan Follow Speed", {16}}, 7},
        {"PITCH_FILTER", Conversion::Plain, kValue,
         {0, 100}, {11, Store::Always}, {"Tilt Follow Smooth", {13}}, 4},
        {"ROLL_FILTER", Conversion::Plain, kValue,
         kNoEditor, {35, Store::Always}, kNotExported, 46},
        {"YAW_FILTER", Conversion::Plain, kValue,
         {0, 100}, {15, Store::Always}, {"Pan Follow Smooth", {17}}, 8},
        {"GYRO_TRUST", Conversion::Plain, kValue,
         {0, 255}, {18, Store::Always}, {"Gyro Trust", {20}}, 22},
        {"NPOLES_PITCH", Conversion::Plain, kValue,
         {-100, 100}, {40, Store::DesktopOnly}, {"Tilt Deadzone", {41}}, kNotSaved},
        {"NPOLES_ROLL", Conversion::Plain, kValue,
         {-100, 100}, {41, Store::DesktopOnly}, {"Roll Deadzone", {42}}, kNotSaved},
        {"NPOLES_YAW", Conversion::Plain, kValue,
         {-100, 100}, {42, Store::DesktopOnly}, {"Pan Deadzone", {43}}, kNotSaved},
        {"DIR_MOTOR_PITCH", Conversion::Plain, kValue,
         kNoEditor, {17, Store::Always}, {"Airborne Enable", {19}}, 10},
        {"DIR_MOTOR_ROLL", Conversion::Plain, kValue,
         kNoEditor, {9, Store::Always}, {"Auto Power", {11}}, 15},
        {"DIR_MOTOR_YAW", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"MOTOR_FREQ", Conversion::Plain, kValue,
         kNoEditor, kNotStored, {"Canlink Enable", {}}, kNotSaved},
        {"RADIO_TYPE", Conversion::Plain, kValue,
         kNoEditor, {33, Store::Always}, kNotExported, kNotSaved},
        {"GYRO_LPF", Conversion::Plain, kValue,
         {0, 65535}, {4, Store::Always}, {"Gyro Filter", {4, 6}}, 23},
        {"TRAVEL_MIN_PIT", Conversion::Plain, kValue,
         {-180, 180}, {36, Store::Always}, {"Tilt Up Limit", {44}}, 39},
        {"TRAVEL_MAX_PIT", Conversion::Plain, kValue,
         {-180, 180}, {37, Store::Always}, {"Tilt Down Limit", {45}}, 40},
        {"TRAVEL_MIN_ROLL", Conversion::Plain, kValue,
         {-90, 0}, {38, Store::Always}, {"Roll Up Limit", {46}}, 41},
        {"TRAVEL_MAX_ROLL", Conversion::Plain, kValue,
         {0, 90}, {39, Store::Always}, {"Roll Down Limit", {47}}, 42},
        {"TRAVEL_MIN_YAW", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, 43},
        {"TRAVEL_MAX_YAW", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, 44},
        {"RC_PITCH_LPF", Conversion::Plain, kValue,
         {0, 100}, {23, Store::Always}, {"Remote Tilt Smooth", {31}}, 27},
        {"RC_ROLL_LPF", Conversion::Plain, kValue,
         {0, 100}, {26, Store::Always}, {"Remote Roll Smooth", {34}}, 30},
        {"RC_YAW_LPF", Conversion::Plain, kValue,
         {0, 100}, {29, Store::Always}, {"Remote Pan Smooth", {37}}, 33},
        {"SBUS_PITCH_CHAN", Conversion::PlusOne, kValue,
         {0, 18}, {22, Store::Always}, {"Remote Tilt channel", {30}}, 26},
        {"SBUS_ROLL_CHAN", Conversion::PlusOne, kValue,
         {0, 18}, {25, Store::Always}, {"Remote Roll channel", {33}}, 29},
        {"SBUS_YAW_CHAN", Conversion::PlusOne, kValue,
         {0, 18}, {28, Store::Always}, {"Remote Pan channel", {36}}, 32},
        {"SBUS_MODE_CHAN", Conversion::PlusOne, kValue,
         {0, 18}, {21, Store::Always}, {"Remote Mode channel", {29}}, 35},
        {"ACCX_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Accel X", {24}}, 19},
        {"ACCY_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Accel Y", {25}}, 20},
        {"ACCZ_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Accel Z", {26}}, 21},
        {"GYROX_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Gyro X", {21}}, 16},
        {"GYROY_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Gyro Y", {22}}, 17},
        {"GYROZ_OFFSET", Conversion::Plain, kValue,
         {-2000, 2000}, kNotStored, {"Gyro Z", {23}}, 18},
        {"USE_GPS", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"SKIP_GYRO_CALIB", Conversion::SkipGyroCalib, kValue,
         kNoEditor, kNotStored, kNotExported, 24},
        {"RC_PITCH_TRIM", Conversion::Plain, kValue,
         kNoEditor, {19, Store::Always}, {"Canlink Tilt Offset", {27}}, kNotSaved},
        {"RC_ROLL_TRIM", Conversion::Plain, kValue,
         kNoEditor, {20, Store::Always}, {"Canlink Roll Offset", {28}}, kNotSaved},
        {"RC_YAW_TRIM", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"RC_PITCH_MODE", Conversion::Plain, kValue,
         kNoEditor, {24, Store::Always}, {"Remote Tilt Mode", {32}}, 28},
        {"RC_ROLL_MODE", Conversion::Plain, kValue,
         kNoEditor, {27, Store::Always}, {"Remote Roll Mode", {35}}, 31},
        {"RC_YAW_MODE", Conversion::Plain, kValue,
         kNoEditor, {30, Store::Always}, {"Remote Pan Mode", {38}}, 34},
        {"TILT_WINDOW", Conversion::Plain, kValue,
         {0, 50}, {12, Store::Always}, {"Tilt Follow Window", {14}}, 5},
        {"PAN_WINDOW", Conversion::Plain, kValue,
         {0, 50}, {16, Store::Always}, {"Pan Follow Window", {18}}, 9},
        {"SBUS_FUNC_CHAN", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"RC_PITCH_SPEED", Conversion::Plain, kValue,
         {0, 180}, kNotStored, kNotExported, kNotSaved},
        {"RC_ROLL_SPEED", Conversion::Plain, kValue,
         {0, 180}, kNotStored, kNotExported, kNotSaved},
        {"RC_YAW_SPEED", Conversion::Plain, kValue,
         {0, 180}, kNotStored, kNotExported, kNotSaved},
        {"JOY_AXIS", Conversion::JoyAxis, kValue,
         kNoEditor, {34, Store::Always}, kNotExported, 38},
        {"TRIM_HOZ", Conversion::Plain, kValue,
         kNoEditor, kNotStored, {"Roll Rotation offset", {48}}, kNotSaved},
        {"TRIM_TILT", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"TRIM_PAN", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"VERSION_Y", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"VERSION_Z", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"TRAVEL_MIN_PAN", Conversion::Plain, kValue,
         {-160, -90}, kNotStored, kNotExported, kNotSaved},
        {"TRAVEL_MAX_PAN", Conversion::Plain, kValue,
         {90, 190}, kNotStored, kNotExported, kNotSaved},
        {"GIMBAL_OVAN_OFFSET", Conversion::Plain, kValue,
         {-2, 2, 1, 10}, kNotStored, kNotExported, kNotSaved},
        {"HEARTBEAT_EMIT", Conversion::Plain, kValue,
         {0, 1}, kNotStored, kNotExported, kNotSaved},
        {"STATUS_RATE", Conversion::Plain, kValue,
         {0, 100}, {46, Store::Always}, kNotExported, kNotSaved},
        {"ENC_CNT_RATE", Conversion::Plain, kValue,
         {0, 100}, {47, Store::Always}, kNotExported, kNotSaved},
        {"ENC_TYPE_SEND", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"ORIEN_RATE", Conversion::Plain, kValue,
         {0, 100}, {48, Store::Always}, kNotExported, kNotSaved},
        {"IMU_RATE", Conversion::Plain, kValue,
         {0, 100}, {49, Store::Always}, kNotExported, kNotSaved},
        {"BAUDRATE_COM2", Conversion::Plain, kValue,
         kNoEditor, {43, Store::Always}, {"BaudRate COM2", {49}}, kNotSaved},
        {"BAUDRATE_COM4", Conversion::Plain, kValue,
         kNoEditor, {44, Store::Always}, {"BaudRate COM4", {50}}, kNotSaved},
        {"GIMBAL_COMPID", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"TILT_DAMPING", Conversion::Plain, kValue,
         {0, 255}, kNotStored, kNotExported, kNotSaved},
        {"ROLL_DAMPING", Conversion::Plain, kValue,
         {0, 255}, kNotStored, kNotExported, kNotSaved},
        {"PAN_DAMPING", Conversion::Plain, kValue,
         {0, 255}, kNotStored, kNotExported, kNotSaved},
        {"ROLL_B_RATIO", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"PAN_B_RATIO", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"TILT_A_RATIO", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"ROLL_A_RATIO", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"PAN_A_RATIO", Conversion::Plain, kNoValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
        {"MOUNTING_MODE", Conversion::Plain, kValue,
         kNoEditor, kNotStored, kNotExported, kNotSaved},
    };
    // The range checks below compare with kCount and then call at(), so the table must have
    // exactly that many rows. Release builds normally compile this check out.
    Q_ASSERT(table.size() == ParameterTable::kCount);
    return table;
}
// clang-format on

// Round half up, as the stored values always were: in float arithmetic, so
// a file keeps its bytes. Saturates at the int range.
int rounded(float value)
{
    // 2^31 is exact as a float while the largest int is not, so the test uses 2147483648. NaN
    // passes both tests, so a caller must filter it first, as storedValue() does.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    // 2.4 gives 2 and 2.5 gives 3. After the two tests above, the 64-bit result fits an int.
    return int(qRound64(value));
}

// Switch-position codes, indexed [position][mode index].
constexpr int kRemoteModeCodes[3][4] = {
    {0x000, 0x300, 0x100, 0x200}, // low, bits 8 and 9
    {0x10, 0x00, 0x20, 0x30},     // middle, bits 4 and 5
    {3, 2, 0, 1},                 // high, bits 0 and 1
};
// Each mask covers a whole hex digit, though the codes use only its two lower bits. A digit with a
// higher bit set, such as 0x400 for the low position, matches no code, and remoteModeIndex() gives
// -1.
constexpr int kRemoteModeMasks[3] = {0x0F00, 0x00F0, 0x000F};

// The parts of the bit fields: a flag at a bit, or a number (the input type
// in the low byte, a switch position of the remote-mode mapping).
struct Part
{
    const char *name;
    // Tested before position in partOf() and withPart(). When both are -1 the part is the low
    // byte.
    int bit;      // flag bit, -1 for a number
    int position; // remote-mode switch position, -1 otherwise
};

const QVector<Part> &partsTable(int index)
{
    // Static, so that a reference to it can be returned for parameters without parts; a loop over
    // it simply does nothing.
    static const QVector<Part> none;
    static const QVector<Part> joyAxis = {
        {"tiltReverse", 0, -1},        {"panReverse", 1, -1},     {"rollReverse", 2, -1},
        {"homeOnModeChange", 3, -1},   {"reducePanDrift", 4, -1}, {"reduceTiltRollDrift", 5, -1},
        {"panAbsoluteEncoder", 6, -1},
    };
    // The input type fills bits 0 to 7 and the flag sits at bit 8, so they do not overlap: 0x105
    // reads as input type 5 with typeMode set.
    static const QVector<Part> radioType = {{"inputType", -1, -1}, {"typeMode", 8, -1}};
    // Example: 4899 is 0x1323, which reads as flag set, low mode 1 (0x300), middle mode 2 (0x20)
    // and high mode 0 (3).
    static const QVector<Part> skipGyroCalib = {
        {"reuseGyroCalibration", 12, -1},
        {"remoteModeLow", -1, 0},
        {"remoteModeMiddle", -1, 1},
        {"remoteModeHigh", -1, 2},
    };
    switch (index) {
    case ParameterTable::kJoyAxis:
        return joyAxis;
    case ParameterTable::kRadioType:
        return radioType;
    case ParameterTable::kSkipGyroCalib:
        return skipGyroCalib;
    default:
        return none;
    }
}

// The pointer refers into a static table and stays valid after the call. Null means the parameter
// has no part of that name; matching is case-sensitive.
const Part *findPart(int index, const QString &name)
{
    for (const Part &p : partsTable(index)) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

} // namespace

const QStringList &ParameterTable::names()
{
    // Follows the table order, so a position in this list is the parameter number. indexOf() and
    // nameAt() depend on that.
    static const QStringList list = [] {
        QStringList l;
        for (const Row &r : rows())
            l.append(QString::fromLatin1(r.name));
        return l;
    }();
    return list;
}

int ParameterTable::indexOf(const QString &name)
{
    // Names must be unique: insert() replaces an earlier entry, so the first of two equal names
    // could no longer be found. The lookup is case-sensitive.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> h;
        const QStringList &l = names();
        for (int i = 0; i < l.size(); ++i)
            h.insert(l.at(i), i);
        return h;
    }();
    return byName.value(name, -1);
}

QString ParameterTable::nameAt(int index)
{
    return index >= 0 && index < kCount ? names().at(index) : QString();
}

ParameterTable::Conversion ParameterTable::conversionOf(int index)
{
    // An index outside the table also reads as Plain, so a caller that must tell the two apart has
    // to check the index itself.
    return index >= 0 && index < kCount ? rows().at(index).conversion : Conversion::Plain;
}

bool ParameterTable::hasStoredValue(int index)
{
    return index >= 0 && index < kCount && rows().at(index).hasStoredValue;
}

ParameterTable::Editor ParameterTable::editorOf(int index)
{
    Editor editor;
    if (index < 0 || index >= kCount)
        return editor;
    const Limits &limits = rows().at(index).editor;
    // kNoEditor has min 1 and max 0, so it leaves here with defined still false and the default
    // range of -65535 to 65535, which refusal() then applies.
    if (limits.min > limits.max)
        return editor;
    editor.defined = true;
    editor.min = limits.min;
    editor.max = limits.max;
    editor.decimals = limits.decimals;
    editor.scale = limits.scale;
    return editor;
}

bool ParameterTable::isReadOnly(int index)
{
    return index == kVersionX || index == kVersionY || index == kVersionZ || index == kSerialNumber;
}

QString ParameterTable::refusal(int index, double value)
{
    if (index < 0 || index >= kCount)
        return QStringLiteral("is not a parameter");
    // These parameters have no editor limits in the table, so without this test any whole number
    // within the default range would be accepted for them.
    if (isReadOnly(index))
        return QStringLiteral("is read-only (the gimbal's identity)");
    // Must come before the whole-number test: NaN would fail that one with the wrong message, and
    // infinity would pass it, since trunc() returns it unchanged.
    if (!std::isfinite(value))
        return QStringLiteral("needs a number");
    if (value != std::trunc(value))
        return QStringLiteral("takes whole numbers only");
    const Editor e = editorOf(index);
    // The shown limits are turned into the gimbal's units before comparing. GIMBAL_OVAN_OFFSET,
    // shown as -2 to 2 with scale 10, accepts -20 to 20, and the message quotes those scaled
    // numbers.
    const double low = e.min * e.scale, high = e.max * e.scale;
    if (value < low || value > high)
        return QStringLiteral("takes %1 to %2").arg(low).arg(high);
    return QString();
}

QVector<int> ParameterTable::profileOrder(bool desktopExport)
{
    QVector<int> byRow;
    for (int index = 0; index < kCount; ++index) {
        const Stored &stored = rows().at(index).stored;
        if (stored.row < 0 || (stored.store == Store::DesktopOnly && !desktopExport) || !hasStoredValue(index))
            continue;
        byRow.append(index);
    }
    // The list has no holes for skipped parameters, so a position in it is not always the row
    // number. BAUDRATE_COM2, row 43, comes at position 43 in the desktop export but at 40
    // otherwise, because rows 40 to 42 are left out.
    std::sort(byRow.begin(), byRow.end(),
              [](int a, int b) { return rows().at(a).stored.row < rows().at(b).stored.row; });
    return byRow;
}

int ParameterTable::storedValue(int index, float raw)
{
    // Also catches an index outside the table, for which hasStoredValue() is false.
    if (!hasStoredValue(index))
        return 0;
    const Conversion conversion = conversionOf(index);
    // A channel is rounded as the screens count it (from 1), then stored as
    // the gimbal counts it; a value that is not a number counts as 0 shown.
    const int shownOffset = conversion == Conversion::PlusOne ? 1 : 0;
    // Infinity is caught here along with NaN. A channel gives -1, the held form of 0 shown; the
    // other conversions give 0.
    if (!std::isfinite(raw))
        return -shownOffset;
    switch (conversion) {
    case Conversion::Plain:
        return rounded(raw);
    case Conversion::PlusOne: {
        // A held 4.0 is 5 as shown and goes back to 4 for the file. If rounded() saturated at the
        // lowest int, subtracting 1 would overflow, so that value is returned as it is.
        const int shown = rounded(raw + 1.0f);
        return shown == std::numeric_limits<int>::min() ? shown : shown - 1;
    }
    case Conversion::SkipGyroCalib:
        // Truncated rather than rounded because the value is a bit field. 4899 (0x1323) gives
        // 0x1000, or 4096: the mapping in the low twelve bits is dropped.
        return truncate(raw) & 0xF000; // the reuse flag and the bits above it
    case Conversion::JoyAxis:
        return truncate(raw); // the whole field, request flag included
    }
    // The switch has no default, so a compiler can warn when a new Conversion is not handled
    // there.
    return 0;
}

QVector<int> ParameterTable::exportOrder()
{
    QVector<int> byRow;
    for (int index = 0; index < kCount; ++index) {
        for (int row : rows().at(index).exported.rows) {
            // Parameters arrive in index order, not row order, so the list grows as needed and
            // holes are filled later. A row that no parameter claims would stay 0 and read as
            // VERSION_X, so rows must run without gaps, as 0 to 50 do.
            if (row >= byRow.size())
                byRow.resize(row + 1);
            // YAW_I lands at both 3 and 5, which is how a parameter repeats. If two parameters
            // claimed one row, the higher index would win.
            byRow[row] = index;
        }
    }
    return byRow;
}

QString ParameterTable::exportLabel(int index)
{
    // The index test has to come first, because at() needs a valid position.
    if (index < 0 || index >= kCount || !rows().at(index).exported.label)
        return QString();
    return QString::fromLatin1(rows().at(index).exported.label);
}

QVector<int> ParameterTable::tuningSaveOrder()
{
    QVector<int> byOrder;
    for (int index = 0; index < kCount; ++index) {
        const int order = rows().at(index).saveOrder;
        // Skipped before the order is used as a vector position, where a negative number would be
        // out of range.
        if (order < 0)
            continue;
        if (order >= byOrder.size())
            byOrder.resize(order + 1);
        // Filled by position as in exportOrder(), so orders must be unique and without gaps; the
        // table uses 0 to 46. An unclaimed position would read as parameter 0.
        byOrder[order] = index;
    }
    return byOrder;
}

int ParameterTable::truncate(double value)
{
    // NaN would fail both comparisons below and reach the cast, which C++ leaves undefined for it.
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles. Saturating keeps the cast in range: 3e9 gives the
    // largest int, while 2.9 gives 2 and -2.9 gives -2.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int ParameterTable::truncate(float value)
{
    // Widening a float to double loses nothing, and the largest int can be compared exactly there,
    // which a float could not do.
    return truncate(double(value));
}

int ParameterTable::remoteModeCode(int position, int modeIndex)
{
    // 0 is also a real code, held by low mode 0, middle mode 1 and high mode 2. A caller that must
    // recognise a bad argument has to check it beforehand, as withPart() does.
    if (position < 0 || position > 2 || modeIndex < 0 || modeIndex > 3)
        return 0;
    return kRemoteModeCodes[position][modeIndex];
}

int ParameterTable::remoteModeIndex(int level, int value)
{
    if (level < 0 || level > 2)
        return -1;
    // Leaves just the digit of this level: 0x1323 at level 1 becomes 0x20, found at mode 2.
    const int code = value & kRemoteModeMasks[level];
    for (int mode = 0; mode < 4; ++mode) {
        if (kRemoteModeCodes[level][mode] == code)
            return mode;
    }
    return -1;
}

QStringList ParameterTable::partsOf(int index)
{
    QStringList names;
    for (const Part &p : partsTable(index))
        names.append(QString::fromLatin1(p.name));
    return names;
}

QVariant ParameterTable::partOf(int index, const QString &part, int raw)
{
    const Part *p = findPart(index, part);
    if (!p)
        return QVariant();
    // Tests in the same order as withPart(): flag, then switch position, and whatever is left is
    // the low byte. The two must agree, or a part would be read from other bits than it is written
    // to.
    if (p->bit >= 0)
        return ((raw >> p->bit) & 1) != 0;
    // An unknown code comes back as a valid QVariant holding -1, distinct from the invalid one for
    // an unknown part.
    if (p->position >= 0)
        return remoteModeIndex(p->position, raw);
    return raw & 0xFF;
}

bool ParameterTable::withPart(int index, const QString &part, const QVariant &value, int raw, int *out)
{
    const Part *p = findPart(index, part);
    // Each refusal in this method returns before *out is assigned, so the caller's value survives
    // a failure.
    if (!p || !value.isValid())
        return false;
    if (p->bit >= 0) {
        // Setting panReverse in 0x81 first gives 0x83; for JOY_AXIS the mask below then leaves
        // 0x03. Bit 7 and all bits above it are cleared on every such edit, even when the flag
        // itself does not change.
        const int mask = 1 << p->bit;
        *out = value.toBool() ? (raw | mask) : (raw & ~mask);
        // Bit 7 of JOY_AXIS is the gimbal's own request flag, never the tool's.
        if (index == kJoyAxis)
            *out &= 0x7F;
        return true;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    // Clears the position's digit, then puts in the new code. Setting the middle position to mode
    // 1 in 0x1323 gives 0x1303, with the flag and the other two positions kept.
    if (p->position >= 0) {
        // Without the range test, mode 4 would get code 0 from remoteModeCode() and be stored in
        // the low position as mode 0.
        if (!ok || number < 0 || number > 3)
            return false;
        *out = (raw & ~kRemoteModeMasks[p->position]) | remoteModeCode(p->position, number);
        return true;
    }
    // Replaces the low byte and keeps the rest: input type 3 in 0x105 gives 0x103. A number above
    // 255 would spill into the typeMode bit.
    if (!ok || number < 0 || number > 0xFF)
        return false;
    *out = (raw & ~0xFF) | number;
    return true;
}
