/*
 * Writes the session's value buffer out as XML profile files and hands stored profiles back to the
 * session through dataToWriteToBoard. A load either runs directly, through readProfile(), or in
 * two steps, where a preview waits in m_pending until loadPreviewed() emits it or cancelPreview()
 * drops it. File names given by callers must pass PlainFileName::isPlain before they are joined to
 * a folder. The list of profile names is held in memory and in its own XML file in the user
 * folder, and is reported by signal. Files are written through AtomicFileWriter, so they count
 * only once commit() succeeds.
 */
#include "profiles/myXML.h"

#include "core/SharedState.h"
#include "core/AtomicFileWriter.h"
#include "core/PlainFileName.h"
#include "core/StorePath.h"
#include "core/XmlElementScanner.h"
#include "profiles/ProfileReader.h"
#include "core/FileUrl.h"
#include "core/InputLimits.h"
#include "profiles/ProfileCarryRule.h"
#include "session/ParameterTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

const QString kListFileName = QStringLiteral("profileList.xml");
const QString kUrlImportKey = QStringLiteral("_urlImportProfile");

} // namespace

myXML::myXML(QObject *parent)
    : QObject(parent)
{
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);
    m_userFolder = data + QStringLiteral("/user_profiles/");
    m_wrenFolder = data + QStringLiteral("/Wren_U_Profiles/");
    m_referenceFolder = data + QStringLiteral("/ref_profiles/");
    m_desktopFolder = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)
        + QStringLiteral("/KorvelProfile");
    // Needs m_userFolder, so it comes after the folder assignments. Nobody can be connected to
    // this object yet, so a listener gets the list only from a later call.
    loadProfileList();
}

// Refuses a name that is not plain before it touches the disk. Both "profile3" and "profile3.xml"
// end up as profile3.xml, while "profile3.XML" becomes profile3.XML.xml.
bool myXML::writeProfile(const QString &folder, const QString &name, bool exportRows)
{
    if (!PlainFileName::isPlain(name))
        return false;
    StorePath::ensureFolder(folder);
    // Only a name ending in ".xml" (case-sensitive) keeps its name: one with
    // ".xml" elsewhere, as a typed display name may have, would be stored
    // without the suffix and never listed again.
    const QString fileName = name.endsWith(QLatin1String(".xml")) ? name : name + QStringLiteral(".xml");

    return writeProfileFile(StorePath::join(folder, fileName), exportRows);
}

// Writes one Params element for each index from ParameterTable::profileOrder, in that order, with
// the values the shared buffer holds at the time of the call.
bool myXML::writeProfileFile(const QString &path, bool exportRows)
{
    AtomicFileWriter out(path);
    if (!out.open())
        return false;
    QXmlStreamWriter xml(out.device());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("OstraProfiles"));
    const QVariantList &buffer = SharedState::valueBuffer();
    for (int index : ParameterTable::profileOrder(exportRows)) {
        xml.writeEmptyElement(QStringLiteral("Params"));
        xml.writeAttribute(QStringLiteral("Index"), ParameterTable::nameAt(index));
        xml.writeAttribute(QStringLiteral("Value"), QString::number(ParameterTable::storedValue(index, buffer)));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // QXmlStreamWriter only records a failed device write and carries on, so the error is checked
    // here, before commit() could put a truncated document in place.
    if (xml.hasError()) {
        out.cancel();
        return false;
    }
    return out.commit();
}

void myXML::saveXML(QString name)
{
    writeProfile(m_userFolder, name, false);
}

void myXML::addNewProfile(QString profileName)
{
    if (!PlainFileName::isPlain(profileName))
        return;
    // Saving under a name that is already listed rewrites the file but does not list the name
    // twice.
    if (!m_profileList.contains(profileName))
        m_profileList.append(profileName);
    saveXML(profileName);
}

// A refused name also ends in the signal, with false, so the dialog gets an answer on every call.
void myXML::addNewProfileDesktop(QString profileNameDesktop)
{
    // The export dialog closes on this signal and reports whether the file was written.
    emit signalCreateFileDesktop(writeProfile(m_desktopFolder, profileNameDesktop, true));
}

bool myXML::readPairs(const QString &path, QVariantList *pairs, QString *error)
{
    // `pairs` is overwritten on success and on failure alike and must not be null; `error` may be
    // null.
    ProfileReader reader;
    const bool ok = reader.readFile(path);
    *pairs = reader.pairs();
    if (error)
        *error = reader.errorString();
    return ok;
}

void myXML::readProfile(const QString &path)
{
    QVariantList pairs;
    QString error;
    if (!readPairs(path, &pairs, &error)) {
        // A cut or damaged profile is not loaded in part.
        emit profileRefused(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error));
        return;
    }
    // A load nobody previewed carries neither the serial-number code nor a baud rate.
    QVariantList carried;
    // The list is flat, with names at even positions and each value right behind its name, hence
    // the step of two: six entries give passes at 0, 2 and 4. The i + 1 bound keeps an unpaired
    // last entry from being read past the end.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        if (ProfileCarryRule::carried(pairs.at(i).toString(), false))
            carried << pairs.at(i) << pairs.at(i + 1);
    }
    emit dataToWriteToBoard(carried);
}

void myXML::loadXML(QString name, QString path)
{
    if (!PlainFileName::isPlain(name))
        return;
    // `path` is a folder, not a file. An empty one is not created but goes to StorePath::join as
    // it is.
    if (!path.isEmpty())
        StorePath::ensureFolder(path);
    readProfile(StorePath::join(path, name));
}

void myXML::loadXML_URL(QString name, QString url)
{
    if (url.isEmpty()) {
        loadXML(name, m_userFolder);
        return;
    }
    loadXML(name, folderOfUrl(url));
}

QString myXML::folderOfUrl(const QString &url) const
{
    if (url.isEmpty())
        return m_userFolder;
    // Only the folder of the given file is used; the file read is always `name`.
    const QString local = fileUrlToLocalPath(url);
    // For /data/a/p.xml the folder is /data/a. Text without a slash gives -1 here and so an empty
    // folder.
    const int slash = local.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : local.left(slash);
}

// Replaces an earlier preview even when the new file is unreadable. Only a readable one sets
// m_hasPending, so after a failed preview loadPreviewed() returns false instead of handing over
// the profile shown before.
QVariantMap myXML::preview(const QString &path)
{
    m_pending = ProfileChangePreview::fromFile(path, SharedState::valueBuffer());
    m_hasPending = m_pending.readable();
    return m_pending.toVariantMap();
}

QVariantMap myXML::previewProfile(QString name, QString url)
{
    // A refused name drops the earlier preview too; otherwise loadPreviewed() could hand over a
    // profile other than the one last asked for. The caller gets the map of an empty preview.
    if (!PlainFileName::isPlain(name)) {
        cancelPreview();
        return ProfileChangePreview().toVariantMap();
    }
    return preview(StorePath::join(folderOfUrl(url), name));
}

QVariantMap myXML::previewWREN_profile(QString name)
{
    if (!PlainFileName::isPlain(name)) {
        cancelPreview();
        return ProfileChangePreview().toVariantMap();
    }
    return preview(StorePath::join(m_wrenFolder, name));
}

bool myXML::loadPreviewed(bool baudRatesAllowed)
{
    if (!m_hasPending)
        return false;
    // Cleared before the emit, so a preview is handed over once and a directly connected slot that
    // calls in here again gets false.
    m_hasPending = false;
    // Exactly what was shown goes to the session, even if the file changed since.
    emit dataToWriteToBoard(m_pending.handOver(baudRatesAllowed));
    return true;
}

void myXML::cancelPreview()
{
    m_hasPending = false;
    m_pending = ProfileChangePreview();
}

void myXML::loadWREN_profile(QString name)
{
    if (!PlainFileName::isPlain(name))
        return;
    StorePath::ensureFolder(m_wrenFolder);
    readProfile(StorePath::join(m_wrenFolder, name));
}

// Copies the file behind a URL into the user folder under its own file name. m_profileList is not
// changed here, and sigReloadProfile goes out whether or not the copy succeeded.
void myXML::importProfile(QString _urlProfile)
{
    const QString source = fileUrlToLocalPath(_urlProfile);
    const QString fileName = QFileInfo(source).fileName();
    if (PlainFileName::isPlain(fileName) && StorePath::ensureFolder(m_userFolder)) {
        // Streamed into a temporary file that replaces a profile of the same
        // name only once the whole copy has succeeded; a source that cannot
        // be read, or is larger than any profile, leaves the existing profile
        // untouched.
        QFile in(source);
        if (in.open(QIODevice::ReadOnly)) {
            AtomicFileWriter out(StorePath::join(m_userFolder, fileName));
            if (out.open()) {
                QString failure;
                qint64 total = 0;
                char chunk[64 * 1024];
                // Four things end the loop: a read error, the end of the file, a total over the
                // bound and a short write. Only the end of the file leaves `failure` empty, and
                // that is what lets commit() run below.
                for (;;) {
                    const qint64 n = in.read(chunk, sizeof chunk);
                    if (n < 0) {
                        failure = in.errorString();
                        break;
                    }
                    if (n == 0)
                        break;
                    total += n;
                    // Checked before the write, so the chunk that crosses the bound is not
                    // written. A file of exactly kProfileBytes still passes.
                    if (total > InputLimits::kProfileBytes) {
                        failure = QStringLiteral("the file is larger than %1 KiB; a profile is a few kB")
                                      .arg(InputLimits::kProfileBytes / InputLimits::kKiB);
                        break;
                    }
                    if (out.device()->write(chunk, n) != n) {
                        failure = out.errorString();
                        break;
                    }
                }
                // A failed commit fills `failure` as well, so it takes the same cancel and report
                // path as a failed copy.
                if (failure.isEmpty() && !out.commit())
                    failure = out.errorString();
                if (!failure.isEmpty()) {
                    out.cancel();
                    emit profileRefused(QStringLiteral("%1: %2").arg(fileName, failure));
                }
            }
        } else {
            emit profileRefused(QStringLiteral("%1: %2").arg(fileName, in.errorString()));
        }
    }
    emit sigReloadProfile();
}

// Takes the name without its suffix: "profile3" removes the list entry profile3 and the file
// profile3.xml. The list is emitted even for a refused name, so a listener can always refresh from
// it.
void myXML::removeProfile(QString profileName)
{
    if (PlainFileName::isPlain(profileName)) {
        m_profileList.removeOne(profileName);
        writeProfileList();
        QFile::remove(StorePath::join(m_userFolder, profileName + QStringLiteral(".xml")));
    }
    emit profileListLoaded(m_profileList);
}

bool myXML::writeProfileList()
{
    StorePath::ensureFolder(m_userFolder);
    AtomicFileWriter out(StorePath::join(m_userFolder, kListFileName));
    if (!out.open())
        return false;
    QXmlStreamWriter xml(out.device());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("OstraProfilesList"));
    for (const QString &name : qAsConst(m_profileList)) {
        xml.writeEmptyElement(QStringLiteral("Profile"));
        xml.writeAttribute(QStringLiteral("Name"), name);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        out.cancel();
        return false;
    }
    return out.commit();
}

void myXML::loadProfileList()
{
    // The list is rebuilt from the file alone: names held only in memory are dropped, and a file
    // that cannot be opened gives an empty list.
    m_profileList.clear();
    StorePath::ensureFolder(m_userFolder);
    QFile file(StorePath::join(m_userFolder, kListFileName));
    if (file.open(QIODevice::ReadOnly)) {
        XmlElementScanner::scan(&file, QStringLiteral("Profile"), [this](const QXmlStreamAttributes &attributes) {
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.qualifiedName() == QLatin1String("Name"))
                    m_profileList.append(a.value().toString());
            }
        });
        file.close();
    }
    emit profileListLoaded(m_profileList);
}

void myXML::add_profileName_toList(QList<QString> list)
{
    for (const QString &entry : qAsConst(list)) {
        // profile3.xml becomes profile3. The names come from downloaded file
        // names, so one that could not be removed again as a plain name is left out.
        const QString name = entry.section(QLatin1Char('.'), 0, 0);
        if (PlainFileName::isPlain(name))
            m_profileList.append(name);
    }
    // The order matters: loadProfileList() clears the list, so reading before writing would lose
    // the names appended above. The reload also emits profileListLoaded.
    writeProfileList();
    loadProfileList();
}

void myXML::localStorageSaveUrlProfile(QString _saveUrlProFile)
{
    m_settings.setValue(kUrlImportKey, _saveUrlProFile);
    // Writes the value out at once instead of leaving it to the later flush by QSettings.
    m_settings.sync();
}

void myXML::localStorageLoadUrlProfile()
{
    // With nothing stored yet the signal carries an empty string, so each call gets an answer.
    emit sigUrlProfile(m_settings.value(kUrlImportKey, QString()).toString());
}
