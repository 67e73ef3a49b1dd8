/*
 * Keeps the parameter values in a vector whose index is the parameter number, with a parallel list
 * of names for lookup and for the JSON state file. The defaults come from a fixed table, with the
 * model's identity written over it. Loading and saving go by name, so the file does not depend on
 * the numbering.
 */
#include "sim/ParameterSet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// The position in this list is the parameter number. It has to stay in step with the table in
// defaults(), with Count and with the index constants in the header: JOY_AXIS sits at 63 and
// GIMBAL_COMPID at 80. Inserting a name in the middle would shift all that follow.
const QStringList &ParameterSet::names()
{
    static const QStringList list = {
        "VERSION_X",       "SERIAL_NUMBER",   "PITCH_P",         "PITCH_I",
        "PITCH_D",         "ROLL_P",          "ROLL_I",          "ROLL_D",
        "YAW_P",           "YAW_I",           "YAW_D",           "PITCH_POWER",
        "ROLL_POWER",      "YAW_POWER",       "PITCH_FOLLOW",    "ROLL_FOLLOW",
        "YAW_FOLLOW",      "PITCH_FILTER",    "ROLL_FILTER",     "YAW_FILTER",
        "GYRO_TRUST",      "NPOLES_PITCH",    "NPOLES_ROLL",     "NPOLES_YAW",
        "DIR_MOTOR_PITCH", "DIR_MOTOR_ROLL",  "DIR_MOTOR_YAW",   "MOTOR_FREQ",
        "RADIO_TYPE",      "GYRO_LPF",        "TRAVEL_MIN_PIT",  "TRAVEL_MAX_PIT",
        "TRAVEL_MIN_ROLL", "TRAVEL_MAX_ROLL", "TRAVEL_MIN_YAW",  "TRAVEL_MAX_YAW",
        "RC_PITCH_LPF",    "RC_ROLL_LPF",     "RC_YAW_LPF",      "SBUS_PITCH_CHAN",
        "SBUS_ROLL_CHAN",  "SBUS_YAW_CHAN",   "SBUS_MODE_CHAN",  "ACCX_OFFSET",
        "ACCY_OFFSET",     "ACCZ_OFFSET",     "GYROX_OFFSET",    "GYROY_OFFSET",
        "GYROZ_OFFSET",    "USE_GPS",         "SKIP_GYRO_CALIB", "RC_PITCH_TRIM",
        "RC_ROLL_TRIM",    "RC_YAW_TRIM",     "RC_PITCH_MODE",   "RC_ROLL_MODE",
        "RC_YAW_MODE",     "TILT_WINDOW",     "PAN_WINDOW",      "SBUS_FUNC_CHAN",
        "RC_PITCH_SPEED",  "RC_ROLL_SPEED",   "RC_YAW_SPEED",    "JOY_AXIS",
        "TRIM_HOZ",        "TRIM_TILT",       "TRIM_PAN",        "VERSION_Y",
        "VERSION_Z",       "TRAVEL_MIN_PAN",  "TRAVEL_MAX_PAN",  "GIMBAL_OVAN_OFFSET",
        "HEARTBEAT_EMIT",  "STATUS_RATE",     "ENC_CNT_RATE",    "ENC_TYPE_SEND",
        "ORIEN_RATE",      "IMU_RATE",        "BAUDRATE_COM2",   "BAUDRATE_COM4",
        "GIMBAL_COMPID",   "TILT_DAMPING",    "ROLL_DAMPING",    "PAN_DAMPING",
        "ROLL_B_RATIO",    "PAN_B_RATIO",     "TILT_A_RATIO",    "ROLL_A_RATIO",
        "PAN_A_RATIO",     "MOUNTING_MODE",
    };
    return list;
}

// An exact match wins. Only a name of exactly 16 characters gets the second try against shortened
// names, so GIMBAL_OVAN_OFFS finds 71 while a shorter prefix such as GIMBAL_OVAN gives -1.
int ParameterSet::indexOf(const QString &name)
{
    const int exact = names().indexOf(name);
    if (exact >= 0 || name.size() != WireNameLength)
        return exact;
    for (int i = 0; i < Count; ++i)
        if (names().at(i).left(WireNameLength) == name)
            return i;
    return -1;
}

ParameterSet::ParameterSet(const GimbalModel &model)
    : m_values(defaults(model))
{
}

// An index outside 0 to 89 is ignored without notice, so callers that must report it have to check
// first.
void ParameterSet::setValue(int index, float value)
{
    if (index >= 0 && index < Count)
        m_values[index] = value;
}

QVector<float> ParameterSet::defaults(const GimbalModel &model)
{
    // Factory values of a balanced mid-size gimbal; channels count from 0.
    static const float base[Count] = {
        0,      0,  40,  30, 4,    40,  0,  0,  40, 2,    // 0-9
        5,      40, 40,  40, 30,   0,   30, 3,  0,  3,    // 10-19
        100,    28, 28,  28, 0,    0,   1,  0,  2,  1,    // 20-29
        -90,    45, -45, 45, -180, 180, 3,  3,  3,  1,    // 30-39
        0,      3,  5,   12, -8,   4,   3,  -2, 1,  0,    // 40-49
        0x1000, 0,  0,   0,  0,    0,   0,  5,  5,  0,    // 50-59
        50,     50, 50,  0,  0,    0,   0,  0,  0,  -135, // 60-69
        135,    0,  1,   10, 10,   0,   10, 10, 4,  4,    // 70-79
        154,    0,  0,   0,  1,    1,   1,  1,  1,  0,    // 80-89
    };
    QVector<float> v(Count);
    for (int i = 0; i < Count; ++i)
        v[i] = base[i];
    // These slots always come from the model, so the table entries beneath them, such as the 28 at
    // 21 to 23, never reach a caller.
    v[0] = model.firmwareX;
    v[1] = model.serialCode;
    v[21] = v[22] = v[23] = model.motorPoles;
    v[67] = model.firmwareY;
    v[68] = model.versionZField();
    return v;
}

void ParameterSet::resetToDefaults(const GimbalModel &model)
{
    m_values = defaults(model);
}

// The values are touched only after the file has been opened and parsed as an object, so a failed
// load leaves them as they were.
bool ParameterSet::load(const QString &path, const GimbalModel &model, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject()) {
        if (error)
            *error = pe.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    for (int i = 0; i < Count; ++i) {
        const QJsonValue v = o.value(names().at(i));
        // A name that is missing or holds something other than a number keeps its current value,
        // so a file with only some of the parameters can be loaded.
        if (v.isDouble())
            m_values[i] = float(v.toDouble());
    }
    // Firmware version and serial code are put back from the model, so a state file saved under
    // another model cannot change them.
    const QVector<float> d = defaults(model);
    for (int i : {0, 1, 67, 68})
        m_values[i] = d[i];
    return true;
}

bool ParameterSet::save(const QString &path, QString *error) const
{
    QJsonObject o;
    for (int i = 0; i < Count; ++i)
        o.insert(names().at(i), double(m_values[i]));
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the earlier state file whole. The chain stops at the first step that fails.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
