/*
 * Finds the latest firmware release for a model and downloads its image, reporting through
 * signals. checkForRemoteUpdate() probes the network and sends the query; onReleaseReply() stores
 * the release map and announces its version and notes. start_download() works from that stored
 * map, so before a first successful check it ends in sig_download_failed. The current download is
 * held in m_download; its progress and its end come back through slotDownloadProgress() and the
 * finished handler.
 */
#include "firmware/AutoUpdate.h"

#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"
#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/LatestRelease.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

AutoUpdate::AutoUpdate(QObject *parent)
    : QObject(parent)
    , m_nam(this)
{
    m_downloadFolder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + QStringLiteral("/DownloadedFirmware/");
}

AutoUpdate::~AutoUpdate() = default;

QString AutoUpdate::repositoryFor(int systemId)
{
    // The names follow no common pattern, so each id needs its own entry. An unlisted id gives
    // "Unknown", not an empty text, and checkForRemoteUpdate() still sends its query with it.
    switch (systemId) {
    case 1:
        return QStringLiteral("Dunlin-Firmware");
    case 2:
        return QStringLiteral("Fulmar-Firmware");
    case 3:
        return QStringLiteral("KorvelPlover-IMUv6.0-Firmware");
    case 4:
        return QStringLiteral("Egret-Firmware");
    case 7:
        return QStringLiteral("KorvelAvocet-IMUv6.0-Firmware");
    case 10:
        return QStringLiteral("WrenF-Firmware");
    case 16:
        return QStringLiteral("KorvelCurlew-IMUv6.0-Firmware");
    case 18:
        return QStringLiteral("FulmarV2_Firmware");
    case 20:
        return QStringLiteral("EgretV2-Firmware");
    case 21:
        return QStringLiteral("EgretL_V2");
    case 22:
        return QStringLiteral("EgretA_V2");
    case 31:
        return QStringLiteral("Curlew_V2");
    case 58:
        return QStringLiteral("WrenU-Firmware");
    default:
        return QStringLiteral("Unknown");
    }
}

void AutoUpdate::setDownloadFileProgress(uint8_t value)
{
    m_progress = value;
    emit sig_downloadFileProgressChanged(m_progress);
}

void AutoUpdate::checkForRemoteUpdate(int systemId)
{
    // Blocks for up to m_probeTimeoutMs while events are still handled, so other slots of this
    // object can run before the call returns.
    m_internetReachable = ReachabilityProbe::reachable(ServiceConfig::reachabilityProbe(), m_probeTimeoutMs);
    if (!m_internetReachable) {
        emit sig_no_internet(false);
        return;
    }
    // The address is put together without adding separators between base, owner and repository;
    // the configured texts must bring their own.
    BoundedDownload *answer = LatestRelease::query(m_nam.get(),
                                                   ServiceConfig::releasesApiBase() + ServiceConfig::repositoryOwner()
                                                       + repositoryFor(systemId) + QStringLiteral("/releases/latest"),
                                                   this);
    connect(answer, &BoundedDownload::finished, this, [this, answer] { onReleaseReply(answer); });
}

void AutoUpdate::onReleaseReply(const BoundedDownload *answer)
{
    QVariantMap release;
    const LatestRelease::Outcome outcome = LatestRelease::read(answer, release);
    // True means the server answered, not that a release was found: NoRelease also reports true,
    // and no version follows it.
    emit sig_checking_result(outcome != LatestRelease::NetworkError);
    if (outcome != LatestRelease::Found)
        return;
    // Kept beyond this call because start_download() reads the asset list from it.
    m_latestRelease = release;
    m_latestVersion = LatestRelease::versionParts(m_latestRelease);
    emit sig_latest_ver(m_latestVersion);
    m_whatsNew = LatestRelease::notes(m_latestRelease);
    emit sig_what_news(m_whatsNew);
}

void AutoUpdate::start_download()
{
    // Only an asset whose extension is "hex" is an image ("fw.hex.sig" is
    // not), and its name becomes a local file name: only plain names count.
    QVariantMap image;
    int images = 0;
    for (const QVariant &a : m_latestRelease.value(QStringLiteral("assets")).toList()) {
        const QVariantMap asset = a.toMap();
        const QString name = asset.value(QStringLiteral("name")).toString();
        // The count stands last in the condition, so only names that pass both tests raise it, and
        // the first of them is kept. "fw.hex" beside "fw.hex.sig" gives 1.
        if (name.endsWith(QLatin1String(".hex")) && PlainFileName::isPlain(name) && images++ == 0)
            image = asset;
    }
    if (images == 0) {
        emit sig_download_failed(QStringLiteral("The latest release holds no firmware image."));
        return;
    }
    // Nothing here tells which of several images fits the gimbal, so none is picked.
    if (images > 1) {
        emit sig_download_failed(
            QStringLiteral("The latest release holds more than one firmware image; none was downloaded."));
        return;
    }
    const QString name = image.value(QStringLiteral("name")).toString();
    // Reached only once a single image is chosen, so a release refused above leaves a running
    // download alone.
    if (m_download)
        m_download->abort(QStringLiteral("replaced by a new download"));
    m_saveName = name;
    QDir().mkpath(m_downloadFolder);
    QString folder = m_downloadFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    BoundedDownload *d = BoundedDownload::get(
        m_nam.get(), QNetworkRequest(QUrl(image.value(QStringLiteral("browser_download_url")).toString())),
        InputLimits::kHexFileBytes, this);
    m_download = d;
    // Written beside the stored image and moved over it only once whole and checked.
    d->saveTo(folder + m_saveName);
    // The size comes from the release listing, independent of what the download itself delivers.
    d->expectListedSize(image.value(QStringLiteral("size")));
    connect(d, &BoundedDownload::progress, this, &AutoUpdate::slotDownloadProgress);
    connect(d, &BoundedDownload::finished, this, [this, d](bool ok) {
        // A replaced download may finish after its successor was stored; the comparison keeps it
        // from clearing the pointer to the newer one.
        if (m_download == d)
            m_download = nullptr;
        if (!ok) {
            emit sig_download_failed(d->errorString());
            return;
        }
        emit sig_savefile_done();
        emit sig_firmware_path(d->savedPath());
    });
}

void AutoUpdate::slotDownloadFinished(QNetworkReply *reply)
{
    // Downloads report through BoundedDownload; a reply handed in here is
    // only released.
    if (reply)
        reply->deleteLater();
}

void AutoUpdate::slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes)
{
    // The total is not positive while the length is unknown (Qt reports -1); returning here also
    // avoids a division by zero.
    if (totalBytes <= 0)
        return;
    // Multiplied before dividing, since the integer quotient alone would be 0 until the end:
    // 5,000,000 of 20,000,000 bytes gives 500,000,000 / 20,000,000 = 25. The 64-bit product has
    // ample room for an image within kHexFileBytes.
    setDownloadFileProgress(uint8_t(receivedBytes * 100 / totalBytes));
}
