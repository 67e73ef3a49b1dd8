/*
 * Stores two update flags as attributes of one XML element and reads them back as text. Saving
 * reports its outcome through one of two signals; loading answers with sig_setting_result, or with
 * no signal when the file cannot be opened, as before the first save.
 */
#include "settings/UserSettings.h"

#include "core/AtomicFileWriter.h"
#include "core/StorePath.h"
#include "core/XmlElementScanner.h"

#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {
const QString kConfigElement = QStringLiteral("AutoUpdate_LatestFirwmare_Config");
const QString kAutoChecking = QStringLiteral("Auto_checking");
const QString kAutoDownloading = QStringLiteral("Auto_downloading");

// A value the caller left out counts as off, the flags' default.
QString flagText(const QVariantList &data, int i)
{
    return i < data.size() ? data.at(i).toString() : QStringLiteral("false");
}
} // namespace

UserSettings::UserSettings(QObject *parent)
    : QObject(parent)
{
    m_folder = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0)
        + QStringLiteral("/user_setting/");
}

QString UserSettings::filePath() const
{
    return StorePath::join(m_folder, m_fileName);
}

void UserSettings::save_setting_XML(QVariantList data)
{
    StorePath::ensureFolder(m_folder);
    AtomicFileWriter out(filePath());
    bool written = false;
    if (out.open()) {
        QXmlStreamWriter xml(out.device());
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("Ostra_User_Setting"));
        // writeEmptyElement() leaves the tag open until the next write, so the two attributes
        // below land on it, not on the root.
        xml.writeEmptyElement(kConfigElement);
        xml.writeAttribute(kAutoChecking, flagText(data, 0));
        xml.writeAttribute(kAutoDownloading, flagText(data, 1));
        xml.writeEndElement();
        xml.writeEndDocument();
        // Write errors are remembered by the stream writer, so one check before commit() covers
        // the whole document.
        if (xml.hasError())
            out.cancel();
        else
            written = out.commit();
    }
    // The screen takes its switches' states only when they were stored.
    if (written)
        emit sig_setting_save_done();
    else
        emit sig_setting_save_failed(QStringLiteral("The setting could not be written to %1.").arg(filePath()));
}

void UserSettings::load_setting_XML()
{
    StorePath::ensureFolder(m_folder);
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The order of the attributes in the file sets the order of the list. A file without the
    // element yields an empty list, which is still sent.
    QVariantList values;
    XmlElementScanner::scan(&file, kConfigElement, [&values](const QXmlStreamAttributes &attributes) {
        for (const QXmlStreamAttribute &a : attributes) {
            if (a.qualifiedName() == kAutoChecking || a.qualifiedName() == kAutoDownloading)
                values << a.value().toString();
        }
    });
    file.close();
    emit sig_setting_result(values);
}
