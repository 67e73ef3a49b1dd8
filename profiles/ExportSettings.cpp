#include "profiles/ExportSettings.h"

#include "core/SharedState.h"
#include "core/AtomicFileWriter.h"
#include "core/StorePath.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {

struct Row
{
    int slot;
    bool minusOne;
};

// Parameter rows in file order; the pairs 23, 22 appear twice on purpose.
const Row kRows[] = {
    {19, false}, {20, false}, {21, false}, {23, false}, {22, false}, {23, false}, {22, false},
    {24, false}, {25, false}, {26, false}, {27, false}, {28, false}, {30, false}, {31, false},
    {32, false}, {33, false}, {34, false}, {35, false}, {36, false}, {37, false}, {51, false},
    {48, false}, {49, false}, {50, false}, {53, false}, {54, false}, {55, false}, {46, false},
    {45, false}, {61, true},  {65, true},  {67, false}, {68, false}, {69, true},  {71, false},
    {72, false}, {73, true},  {75, false}, {76, false}, {59, true},  {63, true},  {145, false},
    {146, false}, {147, false}, {38, false}, {39, false}, {40, false}, {41, false}, {42, false},
    {175, false}, {176, false},
};

QString labelOf(int slot)
{
    switch (slot) {
    case 19: return QStringLiteral("Tilt Stiffness");
    case 20: return QStringLiteral("Roll Stiffness");
    case 21: return QStringLiteral("Pan Stiffness");
    case 22: return QStringLiteral("Gyro Filter");
    case 23: return QStringLiteral("Output Filter");
    case 24: return QStringLiteral("Tilt HoldStrength");
    case 25: return QStringLiteral("Roll HoldStrength");
    case 26: return QStringLiteral("Pan HoldStrength");
    case 27: return QStringLiteral("Gain");
    case 28: return QStringLiteral("Auto Power");
    case 30: return QStringLiteral("Tilt Follow Speed");
    case 31: return QStringLiteral("Tilt Follow Smooth");
    case 32: return QStringLiteral("Tilt Follow Window");
    case 33: return QStringLiteral("Tilt Lock Enable");
    case 34: return QStringLiteral("Pan Follow Speed");
    case 35: return QStringLiteral("Pan Follow Smooth");
    case 36: return QStringLiteral("Pan Follow Window");
    case 37: return QStringLiteral("Airborne Enable");
    case 38: return QStringLiteral("Tilt Up Limit");
    case 39: return QStringLiteral("Tilt Down Limit");
    case 40: return QStringLiteral("Roll Up Limit");
    case 41: return QStringLiteral("Roll Down Limit");
    case 42: return QStringLiteral("Roll Rotation offset");
    case 45: return QStringLiteral("Canlink Roll Offset");
    case 46: return QStringLiteral("Canlink Tilt Offset");
    case 48: return QStringLiteral("Gyro X");
    case 49: return QStringLiteral("Gyro Y");
    case 50: return QStringLiteral("Gyro Z");
    case 51: return QStringLiteral("Gyro Trust");
    case 53: return QStringLiteral("Accel X");
    case 54: return QStringLiteral("Accel Y");
    case 55: return QStringLiteral("Accel Z");
    case 59: return QStringLiteral("Remote Tilt Speed channel");
    case 61: return QStringLiteral("Remote Mode channel");
    case 63: return QStringLiteral("Remote Pan Speed channel");
    case 65: return QStringLiteral("Remote Tilt channel");
    case 67: return QStringLiteral("Remote Tilt Smooth");
    case 68: return QStringLiteral("Remote Tilt Mode");
    case 69: return QStringLiteral("Remote Roll channel");
    case 71: return QStringLiteral("Remote Roll Smooth");
    case 72: return QStringLiteral("Remote Roll Mode");
    case 73: return QStringLiteral("Remote Pan channel");
    case 75: return QStringLiteral("Remote Pan Smooth");
    case 76: return QStringLiteral("Remote Pan Mode");
    case 145: return QStringLiteral("Tilt Deadzone");
    case 146: return QStringLiteral("Roll Deadzone");
    case 147: return QStringLiteral("Pan Deadzone");
    case 148: return QStringLiteral("Canlink Enable");
    case 175: return QStringLiteral("BaudRate COM2");
    case 176: return QStringLiteral("BaudRate COM4");
    default: return QString();
    }
}

int intAt(int slot)
{
    return SharedState::valueBuffer().value(slot).toInt();
}

QString textAt(int slot)
{
    return SharedState::valueBuffer().value(slot).toString();
}

} // namespace

ExportSettings::ExportSettings(QObject *parent)
    : QObject(parent)
{
    // The platform gives one desktop path; with none the home folder takes its place.
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    m_desktopFolder = desktops.isEmpty() ? QDir::homePath() : desktops.first();
}

QString ExportSettings::filePath() const
{
    return StorePath::join(m_desktopFolder, m_fileName);
}

QString ExportSettings::modelName(int modelCode)
{
    switch (modelCode) {
    case 1: return QStringLiteral("Dunlin");
    case 2: return QStringLiteral("Fulmar");
    case 3: return QStringLiteral("Plover");
    case 4: return QStringLiteral("Egret");
    case 7: return QStringLiteral("Avocet");
    case 8: return QStringLiteral("Gannet");
    case 10: return QStringLiteral("Wren F");
    case 11: return QStringLiteral("Ibis");
    case 12: return QStringLiteral("Lapwing");
    case 13: return QStringLiteral("Merlin");
    case 16: return QStringLiteral("Curlew");
    case 18: return QStringLiteral("Fulmar_v2");
    case 20: return QStringLiteral("Egret_v2");
    case 21: return QStringLiteral("Egret_L");
    case 26: return QStringLiteral("Wren FI");
    case 27: return QStringLiteral("Kiwi");
    case 31: return QStringLiteral("Curlew_v2");
    case 34: return QStringLiteral("Fulmar_v3");
    case 36: return QStringLiteral("EgretL_v2");
    case 42: return QStringLiteral("Wren M");
    case 43: return QStringLiteral("Jacana");
    case 52: return QStringLiteral("EgretA_v2");
    case 58: return QStringLiteral("Wren U");
    case 68: return QStringLiteral("Egret_v3");
    case 74: return QStringLiteral("WREN WS");
    case 100: return QStringLiteral("EgretPE");
    case 116: return QStringLiteral("Egret_2AXIS");
    case 138: return QStringLiteral("WREN PE");
    case 154: return QStringLiteral("WREN SM");
    case 170: return QStringLiteral("WREN S");
    case 186: return QStringLiteral("WREN LR");
    case 202: return QStringLiteral("WREN SC");
    default: return QStringLiteral("Unknown");
    }
}

bool ExportSettings::createFile()
{
    StorePath::ensureFolder(m_desktopFolder);
    AtomicFileWriter out(filePath());
    if (!out.open())
        return false;
    {
        QTextStream csv(out.device());
        csv << "Gimbal Model ," << modelName(intAt(140)) << '\n';
        csv << "UDID ," << textAt(138) << textAt(139) << '\n';
        csv << "Firmware Version," << intAt(134) << '.' << intAt(135) << '.' << intAt(136) << '\n';
        for (const Row &row : kRows)
            csv << labelOf(row.slot) << ',' << (intAt(row.slot) - (row.minusOne ? 1 : 0)) << '\n';
        QString mode;
        if (intAt(202) == 1)
            mode = QStringLiteral("Entire Viradari");
        else if (intAt(141) == 15)
            mode = QStringLiteral("Default");
        else if (intAt(141) == 16)
            mode = QStringLiteral("Airpeak");
        csv << "Mounting Mode ," << mode << '\n';
        csv.flush();
        if (csv.status() != QTextStream::Ok) {
            out.cancel();
            return false;
        }
    }
    return out.commit();
}
