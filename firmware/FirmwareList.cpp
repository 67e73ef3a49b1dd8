/*
 * Fetches up to four releases of one model into local folders and lists what those folders hold. A
 * query gets the release list, onReleasesReply() turns it into m_releases, and from there
 * sig_downloadStart and slotDownloadStart() take one release at a time until sig_downloadDone.
 * Each finished image emits sig_downloadStart again, which is what moves the chain along. The
 * local lists read the same folders back without the network. Both paths choose m_repository from
 * the model code, serial number and base mode, so the latter two must be set before either is
 * used.
 */
#include "firmware/FirmwareList.h"

#include "firmware/LocalReleases.h"
#include "firmware/ReleaseFolder.h"
#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Property names that tie a running download to its place in m_releases and to the query that
// started it, so the finished slot needs no table of its own.
const char *kReleaseIndex = "ostraReleaseIndex";
const char *kGeneration = "ostraGeneration";

// Replaces the file in one step, so an interrupted write never leaves half a file.
bool writeWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and keeps the old file.
    file.write(data);
    return file.commit();
}

} // namespace

FirmwareList::FirmwareList(QObject *parent)
    : QObject(parent)
    , m_imageNam(this)
    , m_xmlNam(this)
    , m_zipNam(this)
{
    m_root = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + QStringLiteral("/user_firmware/");
    // The object listens to its own signal, so emitting sig_downloadStart is how the other methods
    // ask for the next release.
    connect(this, &FirmwareList::sig_downloadStart, this, &FirmwareList::slotDownloadStart);
}

FirmwareList::~FirmwareList() = default;

// Splits the model code into two hex digits, the first being v and the second m, and looks the
// pair up. Code 58 is "3a", so v = 3 and m = 10, which matches the row {10, 3}. A pair found
// nowhere gives "Unknown", which callers use like any other repository name.
QString FirmwareList::repositoryFor(int modelCode, int serialNumber, int baseMode)
{
    QString hex = QString::number(modelCode, 16);
    // A small code needs its leading zero, or the digits could not be told apart: 10 becomes "0a",
    // so v = 0 and m = 10.
    if (hex.size() == 1)
        hex.prepend(QLatin1Char('0'));
    // Codes above 255 need three digits or more and have no meaning in this scheme.
    if (hex.size() != 2)
        return QStringLiteral("Unknown");
    const int v = QString(hex.at(0)).toInt(nullptr, 16);
    const int m = QString(hex.at(1)).toInt(nullptr, 16);
    struct Row
    {
        int m, v;
        const char *repo;
    };
    // Each row lists m before v, the reverse of their order in the code. No pair occurs twice, so
    // the order of the rows does not matter.
    static const Row plain[] = {
        {2, 2, "FulmarV3-Firmware"},    {4, 4, "EgretV3-Firmware"},   {4, 5, "EgretV3_2AXIS"},
        {4, 6, "EgretPE-Firmware"},     {4, 7, "EgretV3_2AXIS_V1.2"}, {8, 0, "Gannet-Firmware"},
        {10, 0, "WrenF-Firmware"},      {10, 3, "WrenU-Firmware"},    {10, 8, "WrenPE-Firmware"},
        {10, 9, "WrenSM-Firmware"},     {10, 11, "WrenLR-Firmware"},  {10, 12, "WrenSC-Firmware"},
        {11, 0, "Ibis-Firmware"},       {11, 1, "Kiwi-Firmware"},     {11, 2, "Jacana-Firmware"},
        {11, 3, "Ibis-2Axis-Firmware"}, {11, 5, "Petrel-Firmware"},   {12, 0, "Lapwing-Firmware"},
        {13, 0, "Merlin-Firmware"},
    };
    for (const Row &r : plain) {
        if (r.m == m && r.v == v)
            return QString::fromLatin1(r.repo);
    }
    // The pairs from here on do not settle the repository alone. Code 74 ("4a") needs serial
    // number 140 or 1, and with any other number it falls through to "Unknown".
    if (m == 10 && v == 4 && serialNumber == 140)
        return QStringLiteral("WrenW-Firmware");
    if (m == 10 && v == 4 && serialNumber == 1)
        return QStringLiteral("WrenWE-Firmware");
    if (m == 10 && v == 10 && baseMode == 0)
        return QStringLiteral("WrenS");
    if (m == 15 && v == 1 && serialNumber == 140)
        return QStringLiteral("Nivex-Curlew-V2");
    return QStringLiteral("Unknown");
}

// Keeps the order of the array and sorts nothing, so "newest first" holds only as far as the
// server delivers it that way.
QList<FirmwareRelease> FirmwareList::selectReleases(const QJsonArray &array)
{
    QList<FirmwareRelease> out;
    for (const QJsonValue &value : array) {
        // The limit counts accepted releases, not array entries: with two prereleases in front,
        // entries three to six are taken.
        if (out.size() == 4)
            break;
        const QJsonObject object = value.toObject();
        if (!value.isObject() || object.value(QStringLiteral("prerelease")).toBool())
            continue;
        FirmwareRelease r;
        // A missing field reads as an empty string. A release without an image is therefore still
        // added and uses up one of the four places; slotDownloadStart() passes over it later.
        r.tag = object.value(QStringLiteral("tag_name")).toString();
        r.notes = object.value(QStringLiteral("body")).toString();
        for (const QJsonValue &a : object.value(QStringLiteral("assets")).toArray()) {
            const QJsonObject asset = a.toObject();
            const QString name = asset.value(QStringLiteral("name")).toString();
            const QString url = asset.value(QStringLiteral("browser_download_url")).toString();
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            // The comparison is case-sensitive, so "HEX" is not taken. If a release has several
            // files of one kind, the last one listed wins.
            const QString kind = dot < 0 ? QString() : name.mid(dot + 1);
            if (kind == QLatin1String("hex")) {
                r.hexName = name;
                r.hexUrl = url;
                r.hexSize = asset.value(QStringLiteral("size")).toVariant().toString();
                // The folder name comes from the image's update time as well as the tag, so a
                // release without an image has no folder name.
                r.folder = ReleaseFolder::name(r.tag, asset.value(QStringLiteral("updated_at")).toString());
            } else if (kind == QLatin1String("xml")) {
                r.xmlName = name;
                r.xmlUrl = url;
            } else if (kind == QLatin1String("zip")) {
                r.zipName = name;
                r.zipUrl = url;
            }
        }
        out.append(r);
    }
    return out;
}

void FirmwareList::downloadTheLastFourFirmwareVersion(int gimbalID, bool _internet)
{
    if (!_internet)
        return;
    m_repository = repositoryFor(gimbalID, m_serialNumber, m_baseMode);
    QNetworkRequest request{QUrl(ServiceConfig::releasesApiBase() + ServiceConfig::repositoryOwner() + m_repository
                                 + QStringLiteral("/releases"))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    BoundedDownload *answer = BoundedDownload::get(m_imageNam.get(), request, InputLimits::kJsonAnswerBytes, this);
    connect(answer, &BoundedDownload::finished, this, [this, answer](bool ok) { onReleasesReply(answer, ok); });
}

void FirmwareList::onReleasesReply(BoundedDownload *answer, bool ok)
{
    // A failed query touches neither m_releases nor m_generation, so downloads already running
    // still count as current. The 404 test must come before the general one, which would also
    // match it. A status of 0 or less is reported as a server that cannot be reached.
    if (!ok) {
        const int status = answer->httpStatus();
        if (status == 404)
            emit sig_catalogueFailed(QStringLiteral("No firmware is published for this gimbal: the release list of "
                                                    "%1 was not found (HTTP 404).")
                                         .arg(m_repository));
        else if (status > 0)
            emit sig_catalogueFailed(QStringLiteral("The firmware server refused the release list of %1 (HTTP %2).")
                                         .arg(m_repository)
                                         .arg(status));
        else
            emit sig_catalogueFailed(QStringLiteral("The firmware server cannot be reached (%1). Check the internet "
                                                    "connection, then try again.")
                                         .arg(answer->errorString()));
        return;
    }
    // An answer that is not a JSON array reads as an empty one. The chain then starts with nothing
    // pending and ends at once with sig_downloadDone.
    const QJsonArray array = QJsonDocument::fromJson(answer->body()).array();
    // A new query replaces the list; downloads of an older chain are ignored from now on.
    ++m_generation;
    m_releases = selectReleases(array);
    m_pending = m_releases.size();
    emit sig_downloadStart();
}

BoundedDownload *FirmwareList::fetch(QNetworkAccessManager *nam, const QString &url, const QString &name,
                                     qint64 maxBytes, int releaseIndex)
{
    const FirmwareRelease &r = m_releases.at(releaseIndex);
    // Both names come from the server's answer and become parts of a local path, so they are
    // checked before a folder is made or a request sent.
    if (!PlainFileName::isPlain(r.folder) || !PlainFileName::isPlain(name))
        return nullptr;
    const QString folder = releaseFolder(r);
    QDir().mkpath(folder);
    BoundedDownload *d = BoundedDownload::get(nam, QNetworkRequest(QUrl::fromUserInput(url)), maxBytes, this);
    // Streamed beside the stored file, which it replaces only when whole and checked.
    d->saveTo(folder + name);
    // The tags let releaseOf() find the release again. The index alone would not do, because after
    // a new query the same index can mean another release.
    d->setProperty(kReleaseIndex, releaseIndex);
    d->setProperty(kGeneration, m_generation);
    return d;
}

// Handles one release for each call, from the highest index down to 0. m_pending is both the
// number left and one more than the next index: with 4 pending, this call takes index 3 and leaves
// 3. Once it is 0, the loop is passed over and the chain reports its end.
void FirmwareList::slotDownloadStart()
{
    // A release without an image has nothing to flash: skip it so the chain still ends.
    while (m_pending >= 1) {
        --m_pending;
        const int index = m_pending;
        const FirmwareRelease &r = m_releases.at(index);
        if (r.hexUrl.isEmpty() || r.hexName.isEmpty())
            continue;
        BoundedDownload *image = fetch(m_imageNam.get(), r.hexUrl, r.hexName, InputLimits::kHexFileBytes, index);
        if (!image) {
            emit sig_ErrorDownloadFirmware();
            // No download was started, so no finished signal would come to move the chain on; the
            // loop has to go on to the next release itself.
            continue;
        }
        image->expectListedSize(r.hexSize);
        // Only the image drives the chain. The profile and the package run beside it, and may
        // still be loading when the next release starts or sig_downloadDone is emitted.
        connect(image, &BoundedDownload::finished, this, &FirmwareList::slotsFinished);
        if (!r.xmlUrl.isEmpty()) {
            // A profile with a name that is not plain is left out without an error signal, and the
            // image download goes on.
            if (BoundedDownload *d = fetch(m_xmlNam.get(), r.xmlUrl, r.xmlName, InputLimits::kProfileBytes, index))
                connect(d, &BoundedDownload::finished, this, &FirmwareList::slotsXmlFinished);
        }
        if (!r.zipUrl.isEmpty()) {
            if (BoundedDownload *d = fetch(m_zipNam.get(), r.zipUrl, r.zipName, InputLimits::kPackageBytes, index))
                connect(d, &BoundedDownload::finished, this, &FirmwareList::slotsZipFinished);
        }
        return;
    }
    emit sig_downloadDone();
}

QString FirmwareList::releaseFolder(const FirmwareRelease &release) const
{
    return m_root + QLatin1Char('/') + m_repository + QLatin1Char('/') + release.folder + QLatin1Char('/');
}

// The pointer leads into m_releases, so it must not be kept past the next query, which replaces
// the list.
const FirmwareRelease *FirmwareList::releaseOf(QObject *download) const
{
    if (!download || download->property(kGeneration).toInt() != m_generation)
        return nullptr;
    const int index = download->property(kReleaseIndex).toInt();
    if (index < 0 || index >= m_releases.size() || !PlainFileName::isPlain(m_releases.at(index).folder))
        return nullptr;
    return &m_releases.at(index);
}

void FirmwareList::slotsFinished()
{
    auto *d = qobject_cast<BoundedDownload *>(sender());
    // A download from an older query must stop here without emitting anything. Otherwise it would
    // push the current chain forward and two images would load at once.
    if (!d || d->property(kGeneration).toInt() != m_generation)
        return;
    // A refused or broken download has left the stored image as it was.
    if (!d->succeeded())
        emit sig_ErrorDownloadFirmware();
    // The note is written even if the image failed. Its folder exists already, since fetch() made
    // it before the download began.
    if (const FirmwareRelease *r = releaseOf(d))
        writeWhole(releaseFolder(*r) + QStringLiteral("ReleaseNote.txt"), r->notes.toUtf8());
    // Sent after success and failure alike, so one broken image does not hold up the remaining
    // releases.
    emit sig_downloadStart();
}

// The profile and the package are saved by their download itself; nothing is
// left to do once they end.
void FirmwareList::slotsXmlFinished() { }

void FirmwareList::slotsZipFinished() { }

// More than a lookup: it also changes m_repository and creates the folder if needed. A model seen
// for the first time thus gives an empty list.
QString FirmwareList::repositoryFolder(int systemId)
{
    m_repository = repositoryFor(systemId, m_serialNumber, m_baseMode);
    QString folder = m_root + m_repository;
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QStringList FirmwareList::subFolders(const QString &folder) const
{
    // Sorted by name without regard to case, so the lists built from it come out in the same order
    // each time.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

void FirmwareList::load_firmware_local(int systemId)
{
    emit sig_FirmwareListLoad(subFolders(repositoryFolder(systemId)));
}

void FirmwareList::load_releaseNotes_local(int systemId)
{
    const QString folder = repositoryFolder(systemId);
    QList<QString> notes, paths;
    for (const QString &sub : subFolders(folder)) {
        QFile note(folder + sub + QStringLiteral("/ReleaseNote.txt"));
        if (note.open(QIODevice::ReadOnly | QIODevice::Text))
            notes.append(QString::fromUtf8(note.readAll()));
        QDirIterator it(folder + sub, {QStringLiteral("*.hex")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    emit sig_ReleaseNoteListLoad(notes, paths);
}

QVariantList FirmwareList::localReleaseRows(int systemId, const QString &gimbalVersion, const QString &gimbalStability)
{
    return LocalReleases::rows(repositoryFolder(systemId), gimbalVersion, gimbalStability);
}

void FirmwareList::load_xml_local(int systemId)
{
    const QString folder = repositoryFolder(systemId);
    QList<QString> paths;
    for (const QString &sub : subFolders(folder)) {
        QDirIterator it(folder + sub, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    emit sig_XmlListLoad(paths);
}

// Takes the part between the last "-" and the extension: "a-b-12.xml" gives "12". The last dot is
// removed with the three characters after it, which fits ".xml".
QString FirmwareList::getLocalXml(QString _Urlxml)
{
    // Without a "-" the name loses its first character, as the screens expect.
    const int dash = _Urlxml.lastIndexOf(QLatin1Char('-'));
    QString tail = _Urlxml.mid(dash < 0 ? 1 : dash + 1);
    const int dot = tail.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        tail.remove(dot, 4);
    return tail;
}

// Despite its name this stores the number and returns nothing. It takes effect at the next call
// that works out a repository; m_repository itself stays as it is until then. getSerialBaseMode()
// works the same way.
void FirmwareList::getSerialNumber(int _inputSerialNumber)
{
    m_serialNumber = _inputSerialNumber;
}

void FirmwareList::getSerialBaseMode(int _inputSerialBaseMode)
{
    m_baseMode = _inputSerialBaseMode;
}

// The four handlers below are part of the published interface but have no work.
void FirmwareList::slotDownloadFinished(QNetworkReply *reply)
{
    Q_UNUSED(reply);
}

void FirmwareList::slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes)
{
    Q_UNUSED(receivedBytes);
    Q_UNUSED(totalBytes);
}

void FirmwareList::onReadyRead() { }

void FirmwareList::onReply(QNetworkReply *reply)
{
    Q_UNUSED(reply);
}
