#include "session/ParameterTable.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

using Conversion = ParameterTable::Conversion;

struct Row
{
    const char *name;
    Conversion conversion;
    QVector<int> bufferSlots;
};

// JOY_AXIS bits 0 to 6, in bit order: tilt, pan and roll reverse, return home
// on mode change, pan drift, tilt/roll drift, pan absolute encoder.
const int kJoyAxisFlagSlots[] = {124, 127, 149, 161, 170, 174, 185};
constexpr int kJoyAxisModeSlot = 152;
constexpr int kRadioTypeModeSlot = 202;

const QVector<Row> &rows()
{
    static const QVector<Row> table = {
        {"VERSION_X", Conversion::Plain, {134}},
        {"SERIAL_NUMBER", Conversion::Plain, {137}},
        {"PITCH_P", Conversion::Plain, {19}},
        {"PITCH_I", Conversion::Plain, {27}},
        {"PITCH_D", Conversion::PlusOne, {59, 78, 103}},
        {"ROLL_P", Conversion::Plain, {20}},
        {"ROLL_I", Conversion::Plain, {154}},
        {"ROLL_D", Conversion::Plain, {33}},
        {"YAW_P", Conversion::Plain, {21}},
        {"YAW_I", Conversion::Plain, {23}},
        {"YAW_D", Conversion::PlusOne, {63, 84, 107}},
        {"PITCH_POWER", Conversion::Plain, {24}},
        {"ROLL_POWER", Conversion::Plain, {25}},
        {"YAW_POWER", Conversion::Plain, {26}},
        {"PITCH_FOLLOW", Conversion::Plain, {30}},
        {"ROLL_FOLLOW", Conversion::Plain, {156}},
        {"YAW_FOLLOW", Conversion::Plain, {34}},
        {"PITCH_FILTER", Conversion::Plain, {31}},
        {"ROLL_FILTER", Conversion::Plain, {157}},
        {"YAW_FILTER", Conversion::Plain, {35}},
        {"GYRO_TRUST", Conversion::Plain, {51}},
        {"NPOLES_PITCH", Conversion::Plain, {145}},
        {"NPOLES_ROLL", Conversion::Plain, {146}},
        {"NPOLES_YAW", Conversion::Plain, {147}},
        {"DIR_MOTOR_PITCH", Conversion::Plain, {37}},
        {"DIR_MOTOR_ROLL", Conversion::Plain, {28}},
        {"DIR_MOTOR_YAW", Conversion::Plain, {}},
        {"MOTOR_FREQ", Conversion::Plain, {148}},
        {"RADIO_TYPE", Conversion::RadioType, {141, kRadioTypeModeSlot}},
        {"GYRO_LPF", Conversion::Plain, {22}},
        {"TRAVEL_MIN_PIT", Conversion::Plain, {38}},
        {"TRAVEL_MAX_PIT", Conversion::Plain, {39}},
        {"TRAVEL_MIN_ROLL", Conversion::Plain, {40}},
        {"TRAVEL_MAX_ROLL", Conversion::Plain, {41}},
        {"TRAVEL_MIN_YAW", Conversion::Plain, {43}},
        {"TRAVEL_MAX_YAW", Conversion::Plain, {44}},
        {"RC_PITCH_LPF", Conversion::Plain, {67, 90, 111, 123}},
        {"RC_ROLL_LPF", Conversion::Plain, {71, 95, 115, 163}},
        {"RC_YAW_LPF", Conversion::Plain, {75, 100, 119, 126}},
        {"SBUS_PITCH_CHAN", Conversion::PlusOne, {65, 87, 109}},
        {"SBUS_ROLL_CHAN", Conversion::PlusOne, {69, 92, 113}},
        {"SBUS_YAW_CHAN", Conversion::PlusOne, {73, 97, 117}},
        {"SBUS_MODE_CHAN", Conversion::PlusOne, {61, 81, 105}},
        {"ACCX_OFFSET", Conversion::Plain, {53}},
        {"ACCY_OFFSET", Conversion::Plain, {54}},
        {"ACCZ_OFFSET", Conversion::Plain, {55}},
        {"GYROX_OFFSET", Conversion::Plain, {48}},
        {"GYROY_OFFSET", Conversion::Plain, {49}},
        {"GYROZ_OFFSET", Conversion::Plain, {50}},
        {"USE_GPS", Conversion::Plain, {153}},
        {"SKIP_GYRO_CALIB", Conversion::SkipGyroCalib, {172, 52}},
        {"RC_PITCH_TRIM", Conversion::Plain, {46}},
        {"RC_ROLL_TRIM", Conversion::Plain, {45}},
        {"RC_YAW_TRIM", Conversion::Plain, {}},
        {"RC_PITCH_MODE", Conversion::Plain, {68, 91, 112}},
        {"RC_ROLL_MODE", Conversion::Plain, {72, 96, 116}},
        {"RC_YAW_MODE", Conversion::Plain, {76, 101, 120}},
        {"TILT_WINDOW", Conversion::Plain, {32}},
        {"PAN_WINDOW", Conversion::Plain, {36}},
        {"SBUS_FUNC_CHAN", Conversion::Plain, {155}},
        {"RC_PITCH_SPEED", Conversion::Plain, {122}},
        {"RC_ROLL_SPEED", Conversion::Plain, {162}},
        {"RC_YAW_SPEED", Conversion::Plain, {125}},
        {"JOY_AXIS", Conversion::JoyAxis, {kJoyAxisModeSlot}},
        {"TRIM_HOZ", Conversion::Plain, {42}},
        {"TRIM_TILT", Conversion::Plain, {}},
        {"TRIM_PAN", Conversion::Plain, {}},
        {"VERSION_Y", Conversion::Plain, {135}},
        {"VERSION_Z", Conversion::Plain, {136}},
        {"TRAVEL_MIN_PAN", Conversion::Plain, {198}},
        {"TRAVEL_MAX_PAN", Conversion::Plain, {199}},
        {"GIMBAL_OVAN_OFFSET", Conversion::Plain, {158}},
        {"HEARTBEAT_EMIT", Conversion::Plain, {164}},
        {"STATUS_RATE", Conversion::Plain, {165}},
        {"ENC_CNT_RATE", Conversion::Plain, {166}},
        {"ENC_TYPE_SEND", Conversion::Plain, {169}},
        {"ORIEN_RATE", Conversion::Plain, {167}},
        {"IMU_RATE", Conversion::Plain, {168}},
        {"BAUDRATE_COM2", Conversion::Plain, {175}},
        {"BAUDRATE_COM4", Conversion::Plain, {176}},
        {"GIMBAL_COMPID", Conversion::Plain, {186}},
        {"TILT_DAMPING", Conversion::Plain, {187}},
        {"ROLL_DAMPING", Conversion::Plain, {188}},
        {"PAN_DAMPING", Conversion::Plain, {189}},
        {"ROLL_B_RATIO", Conversion::Plain, {}},
        {"PAN_B_RATIO", Conversion::Plain, {}},
        {"TILT_A_RATIO", Conversion::Plain, {}},
        {"ROLL_A_RATIO", Conversion::Plain, {}},
        {"PAN_A_RATIO", Conversion::Plain, {}},
        {"MOUNTING_MODE", Conversion::Plain, {197}},
    };
    Q_ASSERT(table.size() == ParameterTable::kCount);
    return table;
}

void put(QVariantList &buffer, int slot, const QVariant &value)
{
    if (slot >= 0 && slot < buffer.size())
        buffer[slot] = value;
}

// Switch-position codes, indexed [position][mode index].
constexpr int kRemoteModeCodes[3][4] = {
    {0x000, 0x300, 0x100, 0x200}, // low, bits 8 and 9
    {0x10, 0x00, 0x20, 0x30},     // middle, bits 4 and 5
    {3, 2, 0, 1},                 // high, bits 0 and 1
};
constexpr int kRemoteModeMasks[3] = {0x0F00, 0x00F0, 0x000F};

} // namespace

const QStringList &ParameterTable::names()
{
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

QVector<int> ParameterTable::slotsOf(int index)
{
    if (index < 0 || index >= kCount)
        return {};
    QVector<int> result = rows().at(index).bufferSlots;
    if (index == kJoyAxis) {
        for (int slot : kJoyAxisFlagSlots)
            result.append(slot);
    }
    return result;
}

ParameterTable::Conversion ParameterTable::conversionOf(int index)
{
    return index >= 0 && index < kCount ? rows().at(index).conversion : Conversion::Plain;
}

bool ParameterTable::spread(int index, float value, QVariantList &buffer)
{
    if (index < 0 || index >= kCount || !std::isfinite(value))
        return false;
    const Row &row = rows().at(index);
    const int whole = truncate(value);
    switch (row.conversion) {
    case Conversion::Plain:
        for (int slot : row.bufferSlots)
            put(buffer, slot, QVariant(value));
        break;
    case Conversion::PlusOne:
        for (int slot : row.bufferSlots)
            put(buffer, slot, QVariant(value + 1.0f));
        break;
    case Conversion::RadioType:
        put(buffer, row.bufferSlots.at(0), QVariant(value));
        put(buffer, kRadioTypeModeSlot, QVariant((whole >> 8) & 1));
        break;
    case Conversion::SkipGyroCalib:
        put(buffer, row.bufferSlots.at(0), QVariant(whole & 0xF000));
        put(buffer, row.bufferSlots.at(1), QVariant(whole & 0x0FFF));
        break;
    case Conversion::JoyAxis: {
        put(buffer, kJoyAxisModeSlot, QVariant(whole));
        int bit = 0;
        for (int slot : kJoyAxisFlagSlots)
            put(buffer, slot, QVariant(((whole >> bit++) & 1) != 0));
        break;
    }
    }
    return true;
}

int ParameterTable::truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int ParameterTable::truncate(float value)
{
    return truncate(double(value));
}

int ParameterTable::remoteModeCode(int position, int modeIndex)
{
    if (position < 0 || position > 2 || modeIndex < 0 || modeIndex > 3)
        return 0;
    return kRemoteModeCodes[position][modeIndex];
}

int ParameterTable::remoteModeIndex(int level, int value)
{
    if (level < 0 || level > 2)
        return -1;
    const int code = value & kRemoteModeMasks[level];
    for (int mode = 0; mode < 4; ++mode) {
        if (kRemoteModeCodes[level][mode] == code)
            return mode;
    }
    return -1;
}
