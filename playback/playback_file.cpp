/*
 * Stores playback recordings as XML and hands them back as flat lists of values. A list to save
 * starts with the interval, followed by groups of five values that each become one Point element.
 * Saving and removing end in refreshFileList(), which rereads the folder and emits the list, while
 * loading emits only the values it read. PlainFileName has to accept a name before pathOf() turns
 * it into a path to open or delete.
 */
#include "playback/playback_file.h"

#include "core/AtomicFileWriter.h"
#include "core/PlainFileName.h"
#include "core/StorePath.h"
#include "core/XmlElementScanner.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {
constexpr int kGroupSize = 5;
// The save loop pairs these names with the values of a group by position, so their order is also
// the order of values in the list.
const char *const kPointAttributes[kGroupSize] = {"Index", "Time", "Tilt", "Roll", "Pan"};
} // namespace

playback_file::playback_file(QObject *parent)
    : QObject(parent)
{
    m_folder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + QStringLiteral("/user_playback/");
    // Needs m_folder to be set. Nothing can be connected to the new object yet, so the first list
    // is fetched with get_playback_filelist().
    refreshFileList();
}

QString playback_file::pathOf(const QString &filename) const
{
    // ".xml" is always appended: demo.xml is saved as demo.xml.xml.
    return StorePath::join(m_folder, filename + QStringLiteral(".xml"));
}

void playback_file::refreshFileList()
{
    StorePath::ensureFolder(m_folder);
    // The entries keep their suffix, but pathOf() adds another one. To load the entry demo.xml, a
    // caller passes demo.
    m_fileList = QDir(m_folder).entryList(QStringList{QStringLiteral("*.xml")}, QDir::NoFilter,
                                          QDir::Name | QDir::IgnoreCase);
    emit playback_filelist_loaded(m_fileList);
}

void playback_file::save_playback_XML(QString filename, QVariantList data)
{
    if (PlainFileName::isPlain(filename)) {
        StorePath::ensureFolder(m_folder);
        AtomicFileWriter out(pathOf(filename));
        if (out.open()) {
            QXmlStreamWriter xml(out.device());
            xml.setAutoFormatting(true);
            xml.writeStartDocument();
            xml.writeStartElement(QStringLiteral("OstraPlayback"));
            xml.writeEmptyElement(QStringLiteral("Sample_Params"));
            // An empty list gives an empty Interval. With 13 values, the points take indexes 1 to
            // 5 and 6 to 10, and the last two values are dropped.
            xml.writeAttribute(QStringLiteral("Interval"), data.value(0).toString());
            // Whole groups of five only; a trailing partial group is dropped.
            for (int i = 1; i + kGroupSize <= data.size(); i += kGroupSize) {
                xml.writeEmptyElement(QStringLiteral("Point"));
                for (int k = 0; k < kGroupSize; ++k)
                    xml.writeAttribute(QLatin1String(kPointAttributes[k]), data.at(i + k).toString());
            }
            xml.writeEndElement();
            xml.writeEndDocument();
            if (xml.hasError())
                out.cancel();
            else
                out.commit();
        }
    }
    refreshFileList();
}

void playback_file::load_playback_XML(QString filename)
{
    if (!PlainFileName::isPlain(filename))
        return;
    StorePath::ensureFolder(m_folder);
    QFile file(pathOf(filename));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QVariantList values;
    XmlElementScanner::scan(&file, QStringLiteral("Point"), [&values](const QXmlStreamAttributes &attributes) {
        // The screen cuts the list into groups of five, so a point that lacks
        // one of its five values is left out rather than shifting every later one.
        QVariantList point;
        for (const QXmlStreamAttribute &a : attributes) {
            for (const char *name : kPointAttributes) {
                if (a.qualifiedName() == QLatin1String(name)) {
                    // Values are added in the order the file lists them, which is the expected
                    // order for files written by save_playback_XML().
                    point << a.value().toString();
                    break;
                }
            }
        }
        if (point.size() == kGroupSize)
            values << point;
    });
    file.close();
    // The interval is not part of this list, so it starts directly with the first point.
    emit playback_data_changed(values);
}

void playback_file::remove_playback_XML(QString filename)
{
    if (PlainFileName::isPlain(filename)) {
        StorePath::ensureFolder(m_folder);
        QFile::remove(pathOf(filename));
    }
    refreshFileList();
}

QList<QString> playback_file::get_playback_filelist()
{
    return m_fileList;
}
