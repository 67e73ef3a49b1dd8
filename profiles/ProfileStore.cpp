/*
 * Moves parameter values between the connected gimbal, profile files and the session. A save
 * checks that the needed values are known before it opens a file, then writes through
 * AtomicFileWriter. Loading goes one of two ways: directly, where ProfileCarryRule filters the
 * pairs, or through a preview kept in m_pending until it is handed over or dropped; both end in
 * dataToWriteToBoard. Names given by callers are checked with PlainFileName before they are joined
 * to a folder. The profile names live in m_profileList and in a list file in the user folder, and
 * setGimbal has to come before a save can succeed.
 */
#include "profiles/ProfileStore.h"

#include "session/Gimbal.h"
#include "session/GimbalIdentity.h"
#include "core/AtomicFileWriter.h"
#include "core/PlainFileName.h"
#include "core/StorePath.h"
#include "core/XmlElementScanner.h"
#include "profiles/ProfileReader.h"
#include "core/FileUrl.h"
#include "core/InputLimits.h"
#include "profiles/ProfileCarryRule.h"
#include "profiles/ProfileFileName.h"
#include "session/ParameterTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

const QString kListFileName = QStringLiteral("profileList.xml");
const QString kUrlImportKey = QStringLiteral("_urlImportProfile");

} // namespace

// The name list is read here already, but no receiver can be connected during construction, so a
// screen that needs profileListLoaded has to call loadProfileList itself.
ProfileStore::ProfileStore(QObject *parent)
    : QObject(parent)
{
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);
    m_userFolder = data + QStringLiteral("/user_profiles/");
    m_wrenFolder = data + QStringLiteral("/Wren_U_Profiles/");
    m_referenceFolder = data + QStringLiteral("/ref_profiles/");
    m_desktopFolder = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0)
        + QStringLiteral("/KorvelProfile");
    loadProfileList();
}

// Needs a non-null error, unlike writeProfileFile. The name "a.xml" is kept, while "a" becomes
// "a.xml" and "a.XML" becomes "a.XML.xml".
bool ProfileStore::writeProfile(const QString &folder, const QString &name, bool exportRows, QString *error)
{
    if (!PlainFileName::isPlain(name)) {
        *error = QStringLiteral("\"%1\" is not a file name").arg(name);
        return false;
    }
    StorePath::ensureFolder(folder);
    // Only a name ending in ".xml" (case-sensitive) keeps its name: one with
    // ".xml" elsewhere, as a typed display name may have, would be stored
    // without the suffix and never listed again.
    const QString fileName = name.endsWith(QLatin1String(".xml")) ? name : name + QStringLiteral(".xml");

    return writeProfileFile(StorePath::join(folder, fileName), exportRows, m_gimbal, error);
}

QString ProfileStore::missingValues(const Gimbal *gimbal, bool exportRows)
{
    return missingOf(gimbal, ParameterTable::profileOrder(exportRows));
}

// A missing or disconnected gimbal is reported first, before any parameter is looked up. An index
// the gimbal has no parameter for counts as missing, just like one whose value is not known yet.
QString ProfileStore::missingOf(const Gimbal *gimbal, const QVector<int> &indexes)
{
    if (!gimbal || !gimbal->connected())
        return QStringLiteral("no gimbal is connected");
    QStringList missing;
    for (int index : indexes) {
        const GimbalParameter *p = gimbal->paramAt(index);
        if (!p || !p->known())
            missing.append(ParameterTable::nameAt(index));
    }
    if (missing.isEmpty())
        return QString();
    // Keeps the message short: with six values missing it names the first four and adds " and 2
    // more".
    const int shown = 4;
    QString names = QStringList(missing.mid(0, shown)).join(QStringLiteral(", "));
    if (missing.size() > shown)
        names += QStringLiteral(" and %1 more").arg(missing.size() - shown);
    return QStringLiteral("the gimbal's values are not all read yet (%1)").arg(names);
}

namespace {

// Gives 0 for a null gimbal, an absent parameter or an unknown value, so the result alone does not
// tell an unknown value from a real 0.
int wholeValue(const Gimbal *gimbal, int index)
{
    const GimbalParameter *p = gimbal ? gimbal->paramAt(index) : nullptr;
    return p && p->known() ? ParameterTable::truncate(p->raw()) : 0;
}

} // namespace

QString ProfileStore::firmwareVersion() const
{
    const QString version = m_gimbal ? m_gimbal->firmwareVersion() : QString();
    // A name keeps its three numbers while the version is unknown.
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

// Text that is not an integer gives an empty name. The serial number and base mode fall back to 0
// when they are not available, so a name can be looked up without a gimbal.
QString ProfileStore::modelNameOf(const QString &modelCode) const
{
    bool ok = false;
    const int code = modelCode.toInt(&ok);
    if (!ok)
        return QString();
    return GimbalIdentity::modelName(code, wholeValue(m_gimbal, ParameterTable::kSerialNumber),
                                     m_gimbal && m_gimbal->connected() ? m_gimbal->baseMode() : 0);
}

// The order is the one the last three fields of a profile name follow. Without a gimbal the fields
// are "-1", an empty identifier and "0.0.0", so there are still three of them.
QStringList ProfileStore::gimbalFields() const
{
    QString udid = m_gimbal ? m_gimbal->uniqueId() : QString();
    udid.remove(QLatin1Char(' '));
    return {QString::number(m_gimbal ? m_gimbal->modelCode() : -1), udid, firmwareVersion()};
}

QString ProfileStore::profileFileName(const QString &name, const QString &camera, const QString &lens) const
{
    return ProfileFileName::compose(QStringList{name, camera, lens} + gimbalFields());
}

// Fixed words fill the camera and lens places, which gives an export name the same six fields as a
// profile name.
QString ProfileStore::exportFileName() const
{
    return ProfileFileName::compose(
        QStringList{m_gimbal ? m_gimbal->modelName() : QString(), QStringLiteral("camera"), QStringLiteral("len")}
        + gimbalFields());
}

QString ProfileStore::displayName(const QString &fileName) const
{
    return ProfileFileName::displayName(fileName);
}

QVariantMap ProfileStore::nameFields(const QString &fileName) const
{
    return ProfileFileName::fields(fileName);
}

bool ProfileStore::nameFieldAccepts(const QString &text) const
{
    return ProfileFileName::fieldAccepts(text);
}

// Asks about the rows of an ordinary save only; an export uses a different row selection and is
// checked when it is written.
QString ProfileStore::saveBlocker() const
{
    return missingValues(m_gimbal, false);
}

bool ProfileStore::writeProfileFile(const QString &path, bool exportRows, const Gimbal *gimbal, QString *error)
{
    QString scratch;
    // Lets the code below record a reason whether or not the caller passed a string. On success
    // the caller's string ends up empty, because missingValues found nothing to report.
    QString &why = error ? *error : scratch;
    why = missingValues(gimbal, exportRows);
    if (!why.isEmpty())
        return false;
    AtomicFileWriter out(path);
    if (!out.open()) {
        why = QStringLiteral("cannot write %1").arg(QFileInfo(path).fileName());
        return false;
    }
    QXmlStreamWriter xml(out.device());
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("OstraProfiles"));
    // The pointers need no check in this loop: missingValues has just confirmed, for the same row
    // selection, that the gimbal is connected and that each parameter exists and is known.
    for (int index : ParameterTable::profileOrder(exportRows)) {
        xml.writeEmptyElement(QStringLiteral("Params"));
        xml.writeAttribute(QStringLiteral("Index"), ParameterTable::nameAt(index));
        xml.writeAttribute(QStringLiteral("Value"),
                           QString::number(ParameterTable::storedValue(index, gimbal->paramAt(index)->raw())));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        out.cancel();
    // After an XML error the writer is already cancelled, and the short-circuit keeps commit()
    // from being called on it.
    if (xml.hasError() || !out.commit()) {
        why = QStringLiteral("cannot write %1").arg(QFileInfo(path).fileName());
        return false;
    }
    return true;
}

bool ProfileStore::saveXML(QString name)
{
    QString error;
    if (writeProfile(m_userFolder, name, false, &error))
        return true;
    emit profileSaveRefused(QStringLiteral("Profile not saved: %1.").arg(error));
    return false;
}

// The name joins the list only after its file has been written, and saving the same name again
// does not add a second entry.
bool ProfileStore::addNewProfile(QString profileName)
{
    if (!saveXML(profileName))
        return false;
    if (!m_profileList.contains(profileName))
        m_profileList.append(profileName);
    return true;
}

void ProfileStore::addNewProfileDesktop(QString profileNameDesktop)
{
    QString error;
    const bool written = writeProfile(m_desktopFolder, profileNameDesktop, true, &error);
    if (!written)
        emit profileSaveRefused(QStringLiteral("Settings not exported: %1.").arg(error));
    // The export dialog closes on this signal and reports whether the file was written.
    emit signalCreateFileDesktop(written);
}

// The output list is replaced in both cases: on a refusal it becomes empty, so pairs the caller
// held before do not survive.
bool ProfileStore::readPairs(const QString &path, QVariantList *pairs, QString *error)
{
    ProfileReader reader;
    const bool ok = reader.readFile(path);
    *pairs = reader.pairs();
    if (error)
        *error = reader.errorString();
    return ok;
}

void ProfileStore::readProfile(const QString &path)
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
    // Names sit at even positions with their values right after them, hence the step of two. The
    // bound i + 1 keeps the value lookup inside the list, also when the list is empty.
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        if (ProfileCarryRule::carried(pairs.at(i).toString(), false))
            carried << pairs.at(i) << pairs.at(i + 1);
    }
    emit dataToWriteToBoard(carried);
}

// A name that is not plain ends the load here without a signal. An empty path skips the folder
// creation.
void ProfileStore::loadXML(QString name, QString path)
{
    if (!PlainFileName::isPlain(name))
        return;
    if (!path.isEmpty())
        StorePath::ensureFolder(path);
    readProfile(StorePath::join(path, name));
}

void ProfileStore::loadXML_URL(QString name, QString url)
{
    if (url.isEmpty()) {
        loadXML(name, m_userFolder);
        return;
    }
    loadXML(name, folderOfUrl(url));
}

// A local path of /data/p/x.xml gives /data/p, and a path without a slash gives an empty folder.
QString ProfileStore::folderOfUrl(const QString &url) const
{
    if (url.isEmpty())
        return m_userFolder;
    // Only the folder of the given file is used; the file read is always `name`.
    const QString local = fileUrlToLocalPath(url);
    const int slash = local.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : local.left(slash);
}

// Each preview replaces the one before it. An unreadable file still returns its map for display,
// but leaves nothing that loadPreviewed would hand over.
QVariantMap ProfileStore::preview(const QString &path)
{
    m_pending = ProfileChangePreview::fromFile(path, ProfileChangePreview::ofGimbal(m_gimbal));
    m_hasPending = m_pending.readable();
    return m_pending.toVariantMap();
}

QVariantMap ProfileStore::previewProfile(QString name, QString url)
{
    // A bad name also drops the earlier preview. Otherwise a following loadPreviewed would send a
    // profile that is no longer the one shown.
    if (!PlainFileName::isPlain(name)) {
        cancelPreview();
        return ProfileChangePreview().toVariantMap();
    }
    return preview(StorePath::join(folderOfUrl(url), name));
}

QVariantMap ProfileStore::previewWREN_profile(QString name)
{
    if (!PlainFileName::isPlain(name)) {
        cancelPreview();
        return ProfileChangePreview().toVariantMap();
    }
    return preview(StorePath::join(m_wrenFolder, name));
}

bool ProfileStore::loadPreviewed(bool baudRatesAllowed)
{
    if (!m_hasPending)
        return false;
    // Cleared before the signal goes out, so one preview is handed over at most once, even if a
    // receiver calls back into the store. A second call returns false.
    m_hasPending = false;
    // Exactly what was shown goes to the session, even if the file changed since.
    emit dataToWriteToBoard(m_pending.handOver(baudRatesAllowed));
    return true;
}

void ProfileStore::cancelPreview()
{
    m_hasPending = false;
    m_pending = ProfileChangePreview();
}

void ProfileStore::loadWREN_profile(QString name)
{
    if (!PlainFileName::isPlain(name))
        return;
    StorePath::ensureFolder(m_wrenFolder);
    readProfile(StorePath::join(m_wrenFolder, name));
}

// sigReloadProfile is sent whether or not a file came in, and after profileRefused when the copy
// failed.
void ProfileStore::importProfile(QString _urlProfile)
{
    const QString source = fileUrlToLocalPath(_urlProfile);
    const QString fileName = QFileInfo(source).fileName();
    if (PlainFileName::isPlain(fileName) && StorePath::ensureFolder(m_userFolder)) {
        const QString failure = importInto(source, StorePath::join(m_userFolder, fileName));
        if (!failure.isEmpty())
            emit profileRefused(QStringLiteral("%1: %2").arg(fileName, failure));
    }
    emit sigReloadProfile();
}

// Checks come first and writing last, so a refused source leaves an existing target untouched. An
// empty result means success.
QString ProfileStore::importInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    // A cheap early refusal based on the size the file reports; readDevice applies the bound again
    // to the bytes it really gets.
    if (in.size() > InputLimits::kProfileBytes)
        return QStringLiteral("the file is larger than %1 KiB; a profile is a few kB")
            .arg(InputLimits::kProfileBytes / InputLimits::kKiB);
    // Only a profile comes in: a file the reader refuses, or one that names
    // no parameter of the gimbal, would be listed as a profile and load nothing.
    ProfileReader reader;
    if (!reader.readDevice(&in))
        return QStringLiteral("not a profile (%1)").arg(reader.errorString());
    // A failed read can look like a shorter document to the reader, so the file's own error is
    // checked even after the parse succeeded.
    if (in.error() != QFileDevice::NoError)
        return in.errorString();
    // One known parameter name is enough, and the search stops there. Unknown names do not block
    // the import, and they stay in the file because it is copied byte for byte.
    bool named = false;
    for (int i = 0; i + 1 < reader.pairs().size() && !named; i += 2)
        named = ParameterTable::indexOf(reader.pairs().at(i).toString()) >= 0;
    if (!named)
        return QStringLiteral("not a profile: it holds no parameter of the gimbal");
    // The profile is already in place, so there is nothing to copy and this counts as success. A
    // target that does not exist yet has an empty canonical path and cannot match the source that
    // was just opened.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return QString();
    // Replaces a profile of the same name only once the whole copy is written.
    in.seek(0);
    // The rewind is needed because the reader has consumed the file; without it the copy would be
    // empty. Reading up to the bound takes the whole file, since a larger one was refused above.
    const QByteArray bytes = in.read(InputLimits::kProfileBytes);
    AtomicFileWriter out(target);
    if (!out.open())
        return out.errorString();
    // A short write counts as a failure. The reason is taken before cancel() so that cancelling
    // cannot replace it.
    if (out.device()->write(bytes) != bytes.size()) {
        const QString why = out.errorString();
        out.cancel();
        return why;
    }
    return out.commit() ? QString() : out.errorString();
}

// Expects the name as the list holds it, without ".xml", and adds the suffix for the file. The
// list is sent out even when the name was not plain and nothing was removed.
void ProfileStore::removeProfile(QString profileName)
{
    if (PlainFileName::isPlain(profileName)) {
        m_profileList.removeOne(profileName);
        writeProfileList();
        QFile::remove(StorePath::join(m_userFolder, profileName + QStringLiteral(".xml")));
    }
    emit profileListLoaded(m_profileList);
}

// Rewrites the whole list from m_profileList. An empty list still gives a valid document, with a
// root element and no entries.
bool ProfileStore::writeProfileList()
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

// Replaces the list in memory with what the file holds, so names that were not written out are
// dropped. When the file cannot be opened the list stays empty, and receivers are still told.
void ProfileStore::loadProfileList()
{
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

void ProfileStore::add_profileName_toList(QList<QString> list)
{
    for (const QString &entry : qAsConst(list)) {
        // profile3.xml becomes profile3. The names come from downloaded file
        // names, so one that could not be removed again as a plain name is left out.
        const QString name = entry.section(QLatin1Char('.'), 0, 0);
        if (PlainFileName::isPlain(name))
            m_profileList.append(name);
    }
    // The order matters: loadProfileList clears the list in memory, so the new names have to be in
    // the file first. The reload also sends profileListLoaded to the screens.
    writeProfileList();
    loadProfileList();
}

void ProfileStore::localStorageSaveUrlProfile(QString _saveUrlProFile)
{
    m_settings.setValue(kUrlImportKey, _saveUrlProFile);
    // Writes the value to permanent storage now instead of waiting for QSettings to do it later.
    m_settings.sync();
}

// The answer comes through the signal, not a return value, and is an empty string when nothing has
// been stored.
void ProfileStore::localStorageLoadUrlProfile()
{
    emit sigUrlProfile(m_settings.value(kUrlImportKey, QString()).toString());
}
