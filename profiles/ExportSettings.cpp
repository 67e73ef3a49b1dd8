#include "profiles/ExportSettings.h"

#include "core/SharedState.h"
#include "core/AtomicFileWriter.h"
#include "core/StorePath.h"
#include "session/ParameterTable.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {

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
    case 1:
        return QStringLiteral("Dunlin");
    case 2:
        return QStringLiteral("Fulmar");
    case 3:
        return QStringLiteral("Plover");
    case 4:
        return QStringLiteral("Egret");
    case 7:
        return QStringLiteral("Avocet");
    case 8:
        return QStringLiteral("Gannet");
    case 10:
        return QStringLiteral("Wren F");
    case 11:
        return QStringLiteral("Ibis");
    case 12:
        return QStringLiteral("Lapwing");
    case 13:
        return QStringLiteral("Merlin");
    case 16:
        return QStringLiteral("Curlew");
    case 18:
        return QStringLiteral("Fulmar_v2");
    case 20:
        return QStringLiteral("Egret_v2");
    case 21:
        return QStringLiteral("Egret_L");
    case 26:
        return QStringLiteral("Wren FI");
    case 27:
        return QStringLiteral("Kiwi");
    case 31:
        return QStringLiteral("Curlew_v2");
    case 34:
        return QStringLiteral("Fulmar_v3");
    case 36:
        return QStringLiteral("EgretL_v2");
    case 42:
        return QStringLiteral("Wren M");
    case 43:
        return QStringLiteral("Jacana");
    case 52:
        return QStringLiteral("EgretA_v2");
    case 58:
        return QStringLiteral("Wren U");
    case 68:
        return QStringLiteral("Egret_v3");
    case 74:
        return QStringLiteral("WREN WS");
    case 100:
        return QStringLiteral("EgretPE");
    case 116:
        return QStringLiteral("Egret_2AXIS");
    case 138:
        return QStringLiteral("WREN PE");
    case 154:
        return QStringLiteral("WREN SM");
    case 170:
        return QStringLiteral("WREN S");
    case 186:
        return QStringLiteral("WREN LR");
    case 202:
        return QStringLiteral("WREN SC");
    default:
        return QStringLiteral("Unknown");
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
        const QVariantList &buffer = SharedState::valueBuffer();
        for (int index : ParameterTable::exportOrder())
            csv << ParameterTable::exportLabel(index) << ',' << ParameterTable::storedValue(index, buffer) << '\n';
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
