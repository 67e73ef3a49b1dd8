/*
 * Keeps motion recordings as XML files in one folder and reports to its listeners by signals.
 * Saving turns a flat list, the interval followed by groups of five values, into Point elements;
 * loading reads the points back into a flat list without the interval, and either delivers the
 * whole list or refuses the file with a reason. Saving and removing end by reading the folder
 * again, so the file list follows what is on disk.
 */
#include "playback/MotionRecordStore.h"

#include "core/AtomicFileWriter.h"
#include "core/PlainFileName.h"
#include "core/StorePath.h"
#include "core/XmlElementScanner.h"
#include "core/InputLimits.h"
#include "playback/MotionLimits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {
constexpr int kGroupSize = 5;
// These names are both written and matched on loading, and their order is that of the values in a
// group. The angle check relies on Tilt, Roll and Pan being at 2, 3 and 4.
const char *const kPointAttributes[kGroupSize] = {"Index", "Time", "Tilt", "Roll", "Pan"};
} // namespace

MotionRecordStore::MotionRecordStore(QObject *parent)
    : QObject(parent)
{
    m_folder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + QStringLiteral("/user_playback/");
    // Nobody can be connected to the signal while the constructor runs, so this first list has to
    // be fetched with get_playback_filelist.
    refreshFileList();
}

QString MotionRecordStore::pathOf(const QString &filename) const
{
    // ".xml" is always appended: demo.xml is saved as demo.xml.xml.
    return StorePath::join(m_folder, filename + QStringLiteral(".xml"));
}

void MotionRecordStore::refreshFileList()
{
    StorePath::ensureFolder(m_folder);
    // Entries keep their .xml ending, while pathOf adds one: a name passed on to load or remove
    // must have it taken off first.
    m_fileList = QDir(m_folder).entryList(QStringList{QStringLiteral("*.xml")}, QDir::NoFilter,
                                          QDir::Name | QDir::IgnoreCase);
    emit playback_filelist_loaded(m_fileList);
}

// The first element of data is the interval and the points start at index 1. With 11 elements the
// loop runs at 1 and 6 and writes two points; with 10 it writes one and drops the last four
// values.
void MotionRecordStore::save_playback_XML(QString filename, QVariantList data)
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
            xml.writeAttribute(QStringLiteral("Interval"), data.value(0).toString());
            // Whole groups of five only; a trailing partial group is dropped.
            for (int i = 1; i + kGroupSize <= data.size(); i += kGroupSize) {
                xml.writeEmptyElement(QStringLiteral("Point"));
                for (int k = 0; k < kGroupSize; ++k)
                    xml.writeAttribute(QLatin1String(kPointAttributes[k]), data.at(i + k).toString());
            }
            xml.writeEndElement();
            xml.writeEndDocument();
            // Only a document the XML writer finished without error is committed.
            if (xml.hasError())
                out.cancel();
            else
                out.commit();
        }
    }
    // Runs even when the name was refused or the write failed, so listeners get a fresh list after
    // every save request.
    refreshFileList();
}

void MotionRecordStore::load_playback_XML(QString filename)
{
    if (!PlainFileName::isPlain(filename))
        return;
    StorePath::ensureFolder(m_folder);
    QFile file(pathOf(filename));
    if (!file.open(QIODevice::ReadOnly)) {
        emit playback_refused(QStringLiteral("%1: %2").arg(filename, file.errorString()));
        return;
    }
    // One byte past the bound tells a file that is too large.
    QByteArray document = file.read(InputLimits::kMotionRecordBytes + 1);
    file.close();
    if (document.size() > InputLimits::kMotionRecordBytes) {
        emit playback_refused(QStringLiteral("%1: the file is larger than %2 MiB; no recording is that long")
                                  .arg(filename)
                                  .arg(InputLimits::kMotionRecordBytes / InputLimits::kMiB));
        return;
    }
    QBuffer buffer(&document);
    buffer.open(QIODevice::ReadOnly);
    QVariantList values;
    int points = 0;
    QString refusal;
    const bool wellFormed = XmlElementScanner::scan(
        &buffer, QStringLiteral("Point"), [&](const QXmlStreamAttributes &attributes) {
            // Incomplete points are counted too, so the number in a refusal is the point's
            // position in the file, starting at 1.
            ++points;
            // The first refusal stands; later points are only counted.
            if (!refusal.isEmpty())
                return;
            // The screen cuts the list into groups of five, so a point that lacks
            // one of its five values is left out rather than shifting every later one.
            QVariantList point;
            QString angle[kGroupSize];
            for (const QXmlStreamAttribute &a : attributes) {
                for (int k = 0; k < kGroupSize; ++k) {
                    // Attributes are matched by name, so the angles land in their own slots
                    // whatever their order in the file, and unknown attributes are ignored.
                    if (a.qualifiedName() == QLatin1String(kPointAttributes[k])) {
                        point << a.value().toString();
                        angle[k] = a.value().toString();
                        break;
                    }
                }
            }
            // XML allows an attribute name only once per element, so five matches mean that all
            // five names are there.
            if (point.size() != kGroupSize)
                return;
            // Every angle goes to the gimbal as a set-point: the whole recording is
            // refused rather than a path played that was never recorded.
            QString why;
            if (!MotionLimits::check(angle[2], angle[3], angle[4], &why)) {
                refusal = QStringLiteral("%1: point %2: %3").arg(filename).arg(points).arg(why);
                return;
            }
            values << point;
        });
    // A bad angle found before the damage keeps its more exact reason.
    if (!wellFormed && refusal.isEmpty())
        refusal = QStringLiteral("%1: the file is damaged or cut short after point %2").arg(filename).arg(points);
    // Points read before the trouble are dropped with the rest, so listeners never receive part of
    // a recording.
    if (!refusal.isEmpty()) {
        emit playback_refused(refusal);
        return;
    }
    emit playback_data_changed(values);
}

// The list is read from the folder again instead of having the name struck out, so a file that
// could not be deleted stays listed.
void MotionRecordStore::remove_playback_XML(QString filename)
{
    if (PlainFileName::isPlain(filename)) {
        StorePath::ensureFolder(m_folder);
        QFile::remove(pathOf(filename));
    }
    refreshFileList();
}

QList<QString> MotionRecordStore::get_playback_filelist()
{
    return m_fileList;
}
