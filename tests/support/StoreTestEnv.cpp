/*
 * Gives store tests their expected folders, simple file operations and reference parameter values.
 * Paths are put together from environment variables and the source folder fixed at build time, so
 * they do not depend on the stores being tested. The file helpers report failure through their
 * return value or stay silent, and leave the judgement to the test.
 */
#include "support/StoreTestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace StoreTestEnv {

// Only checks that both variables are set and not empty; it does not look at the folders
// themselves. Tests that write or delete should ask this first, since the paths below are built
// from the environment.
bool isolated()
{
    return !qEnvironmentVariable("OSTRA_TEST_TMP").isEmpty() && !qEnvironmentVariable("XDG_DATA_HOME").isEmpty();
}

// The variable is read on each call, so a test that changes it sees the new folder at once. With
// the variable unset, the path would start at the file system root.
QString appDataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Korvel/Ostra-Desktop");
}

QString desktopFolder()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/Desktop");
}

QString sourceData(const QString &folder, const QString &name)
{
    return QStringLiteral(OSTRA_SOURCE_DIR "/tests/") + folder + QStringLiteral("/data/") + name;
}

// A file that cannot be opened and an empty file both give an empty array, so a test that must
// tell them apart has to check existence itself.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first, because opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Truncating matters when the new content is shorter: writing 3 bytes over 10 must not leave
    // the last 7. A short write counts as failure, and the write is not tried when the open
    // failed.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void removeTree(const QString &path)
{
    // A link to a folder also reports itself as a folder, so links are ruled out first; otherwise
    // the contents of the link's target would be deleted instead of the link. The second test
    // names links separately because exists() follows them and is false for a dangling one.
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

QStringList filesBelow(const QString &folder)
{
    QStringList out;
    // Hidden and system entries are included so that stray dot files a store leaves behind show up
    // too. Folders are descended into but not listed, so an empty folder leaves no trace in the
    // result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    // The iterator promises no order; sorting lets tests compare the list directly with an
    // expected one.
    out.sort();
    return out;
}

float goldenValue(const QString &name)
{
    // Built on the first call and then shared by later ones.
    static const QHash<QString, int> values = {{"VERSION_X", 134},      {"SERIAL_NUMBER", 137},
                                               {"PITCH_P", 19},         {"PITCH_I", 27},
                                               {"PITCH_D", 58},         {"ROLL_P", 20},
                                               {"ROLL_I", 154},         {"ROLL_D", 33},
                                               {"YAW_P", 21},           {"YAW_I", 23},
                                               {"YAW_D", 62},           {"PITCH_POWER", 24},
                                               {"ROLL_POWER", 25},      {"YAW_POWER", 26},
                                               {"PITCH_FOLLOW", 30},    {"ROLL_FOLLOW", 156},
                                               {"YAW_FOLLOW", 34},      {"PITCH_FILTER", 31},
                                               {"ROLL_FILTER", 157},    {"YAW_FILTER", 35},
                                               {"GYRO_TRUST", 51},      {"NPOLES_PITCH", 145},
                                               {"NPOLES_ROLL", 146},    {"NPOLES_YAW", 147},
                                               {"DIR_MOTOR_PITCH", 37}, {"DIR_MOTOR_ROLL", 28},
                                               {"MOTOR_FREQ", 148},     {"RADIO_TYPE", 141},
                                               {"GYRO_LPF", 22},        {"TRAVEL_MIN_PIT", 38},
                                               {"TRAVEL_MAX_PIT", 39},  {"TRAVEL_MIN_ROLL", 40},
                                               {"TRAVEL_MAX_ROLL", 41}, {"TRAVEL_MIN_YAW", 43},
                                               {"TRAVEL_MAX_YAW", 44},  {"RC_PITCH_LPF", 67},
                                               {"RC_ROLL_LPF", 71},     {"RC_YAW_LPF", 75},
                                               {"SBUS_PITCH_CHAN", 64}, {"SBUS_ROLL_CHAN", 68},
                                               {"SBUS_YAW_CHAN", 72},   {"SBUS_MODE_CHAN", 60},
                                               {"ACCX_OFFSET", 53},     {"ACCY_OFFSET", 54},
                                               {"ACCZ_OFFSET", 55},     {"GYROX_OFFSET", 48},
                                               {"GYROY_OFFSET", 49},    {"GYROZ_OFFSET", 50},
                                               {"USE_GPS", 153},        {"SKIP_GYRO_CALIB", 172},
                                               {"RC_PITCH_TRIM", 46},   {"RC_ROLL_TRIM", 45},
                                               {"RC_PITCH_MODE", 68},   {"RC_ROLL_MODE", 72},
                                               {"RC_YAW_MODE", 76},     {"TILT_WINDOW", 32},
                                               {"PAN_WINDOW", 36},      {"SBUS_FUNC_CHAN", 155},
                                               {"RC_PITCH_SPEED", 122}, {"RC_ROLL_SPEED", 162},
                                               {"RC_YAW_SPEED", 125},   {"JOY_AXIS", 152},
                                               {"TRIM_HOZ", 42},        {"VERSION_Y", 135},
                                               {"VERSION_Z", 136},      {"TRAVEL_MIN_PAN", 198},
                                               {"TRAVEL_MAX_PAN", 199}, {"GIMBAL_OVAN_OFFSET", 158},
                                               {"HEARTBEAT_EMIT", 164}, {"STATUS_RATE", 165},
                                               {"ENC_CNT_RATE", 166},   {"ENC_TYPE_SEND", 169},
                                               {"ORIEN_RATE", 167},     {"IMU_RATE", 168},
                                               {"BAUDRATE_COM2", 175},  {"BAUDRATE_COM4", 176},
                                               {"GIMBAL_COMPID", 186},  {"TILT_DAMPING", 187},
                                               {"ROLL_DAMPING", 188},   {"PAN_DAMPING", 189},
                                               {"MOUNTING_MODE", 197}};
    // An unknown name falls back to the hash's default of 0, so a misspelt name gives 0 rather
    // than an error. The table's small integers convert to float exactly: "PITCH_P" gives 19.0.
    return float(values.value(name));
}

} // namespace StoreTestEnv
