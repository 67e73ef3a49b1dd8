/*
 * Writes one gimbal's settings to a CSV file under a fixed name on the desktop. createFile() does
 * the work in a strict order: it makes sure every value it needs has been read, makes the folder,
 * writes the rows through an atomic writer and commits only when the stream reports no error. Each
 * failure goes through fail(), which keeps the reason for lastError(). The gimbal is only
 * borrowed, so it has to outlive its use here or be replaced through setGimbal().
 */
#include "profiles/ExportSettings.h"

#include "core/AtomicFileWriter.h"
#include "core/StorePath.h"
#include "profiles/ProfileStore.h"
#include "session/Gimbal.h"
#include "session/ParameterTable.h"

#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Version parts and the input type are whole numbers kept as raw parameter values; truncating
// prevents a decimal part in the output. paramAt() is dereferenced unchecked, so use this only for
// an index that createFile() has already checked.
int wholeValue(const Gimbal &gimbal, int index)
{
    return ParameterTable::truncate(gimbal.paramAt(index)->raw());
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
    // The name is fixed, so each export goes to the same path as the one before.
    return StorePath::join(m_desktopFolder, m_fileName);
}

QString ExportSettings::modelName(int modelCode)
{
    // Codes are matched exactly, with no ranges or bit tests. A code without a case, such as 5,
    // gives "Unknown" and does not stop the export, so a new model needs its own case here.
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

bool ExportSettings::fail(const QString &reason)
{
    // Returns false so that a caller can store the reason and leave in one statement.
    m_error = reason;
    return false;
}

bool ExportSettings::createFile()
{
    // Cleared first, so that after a successful export lastError() does not still show an older
    // failure.
    m_error.clear();
    // A table of placeholders would tell support wrong values.
    QVector<int> needed = ParameterTable::exportOrder();
    // These four are written outside the exportOrder() loop and have to be added by hand. Any
    // further value written below needs an entry here too, or it could be exported before it was
    // read.
    needed << ParameterTable::kVersionX << ParameterTable::kVersionY << ParameterTable::kVersionZ
           << ParameterTable::kRadioType;
    // Has to come before the dereference below, which relies on this check to turn away a missing
    // gimbal as well as unread values.
    const QString missing = ProfileStore::missingOf(m_gimbal, needed);
    if (!missing.isEmpty())
        return fail(missing);
    const Gimbal &gimbal = *m_gimbal;
    if (!StorePath::ensureFolder(m_desktopFolder))
        return fail(QStringLiteral("cannot make the folder %1").arg(m_desktopFolder));
    // Rows go to the writer's own device and take the place of the target only at commit(), so a
    // failure halfway leaves no partial table at that path.
    AtomicFileWriter out(filePath());
    if (!out.open())
        return fail(QStringLiteral("cannot write %1: %2").arg(filePath(), out.errorString()));
    {
        // The stream lives in its own block so that it is gone before commit() finishes the file
        // it writes to.
        QTextStream csv(out.device());
        csv << "Gimbal Model ," << modelName(gimbal.modelCode()) << '\n';
        // The unique id as the gimbal's two halves always gave it.
        csv << "UDID ," << gimbal.uniqueId() << '\n';
        // The three parts are joined by dots into one cell: 7, 9 and 5 give 7.9.5.
        csv << "Firmware Version," << wholeValue(gimbal, ParameterTable::kVersionX) << '.'
            << wholeValue(gimbal, ParameterTable::kVersionY) << '.' << wholeValue(gimbal, ParameterTable::kVersionZ)
            << '\n';
        // The same order list as in the check above, so each parameter used here is known to have
        // been read. storedValue() converts the raw value for the row, so the table need not show
        // the raw number.
        for (int index : ParameterTable::exportOrder())
            csv << ParameterTable::exportLabel(index) << ','
                << ParameterTable::storedValue(index, gimbal.paramAt(index)->raw()) << '\n';
        // Bit 8 of the input type is the entire-mode flag and wins over the type.
        const int radio = wholeValue(gimbal, ParameterTable::kRadioType);
        QString mode;
        // The flag is tested first because it can be set together with a type: 271 is 256 + 15, so
        // bit 8 is set and the row says "Entire Viradari", while plain 15 says "Default". Any
        // other value without the flag leaves the cell empty.
        if ((radio >> 8) & 1)
            mode = QStringLiteral("Entire Viradari");
        else if (radio == 15)
            mode = QStringLiteral("Default");
        else if (radio == 16)
            mode = QStringLiteral("Airpeak");
        csv << "Mounting Mode ," << mode << '\n';
        // QTextStream buffers its output, so a write error such as a full disk may show in
        // status() only after the flush.
        csv.flush();
        if (csv.status() != QTextStream::Ok) {
            out.cancel();
            return fail(QStringLiteral("cannot write %1").arg(filePath()));
        }
    }
    // fail() runs only when commit() returns false, so success leaves the error text empty.
    return out.commit() || fail(QStringLiteral("cannot write %1: %2").arg(filePath(), out.errorString()));
}
