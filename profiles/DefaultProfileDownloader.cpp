/*
 * Looks up the latest release of the default profiles and stores its assets in a folder under the
 * application's local data. checkForRemoteUpdate() probes the connection and sends the query,
 * onReleaseReply() keeps the release and announces version and notes, and start_download() begins
 * the assets. These are fetched strictly one after another: fetchAsset() starts one and
 * assetEnded() moves m_assetIndex on and starts the next. Reasons of failed assets gather in
 * m_failures and are reported together at the end.
 */
#include "profiles/DefaultProfileDownloader.h"

#include "core/PlainFileName.h"
#include "core/ReachabilityProbe.h"
#include "settings/ServiceConfig.h"
#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/LatestRelease.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

DefaultProfileDownloader::DefaultProfileDownloader(QObject *parent)
    : QObject(parent)
    , m_nam(this)
{
    // The trailing slash matters: file names are appended to this string directly.
    m_folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/Wren_U_Profiles/");
}

DefaultProfileDownloader::~DefaultProfileDownloader() = default;

QString DefaultProfileDownloader::releaseUrl() const
{
    // Plain joining adds no slash between the parts, so the separators have to come with the
    // ServiceConfig values.
    return ServiceConfig::releasesApiBase() + ServiceConfig::repositoryOwner()
        + QStringLiteral("WREN_U_Profiles/releases/latest");
}

void DefaultProfileDownloader::checkForRemoteUpdate()
{
    // The probe's result is needed before going on, so this call can hold the caller for up to
    // m_probeTimeoutMs.
    if (!ReachabilityProbe::reachable(ServiceConfig::reachabilityProbe(), m_probeTimeoutMs)) {
        emit sig_no_internet(false);
        return;
    }
    BoundedDownload *answer = LatestRelease::query(m_nam.get(), releaseUrl(), this);
    connect(answer, &BoundedDownload::finished, this, [this, answer] { onReleaseReply(answer); });
}

void DefaultProfileDownloader::onReleaseReply(const BoundedDownload *answer)
{
    QVariantMap release;
    const LatestRelease::Outcome outcome = LatestRelease::read(answer, release);
    // Tells whether the service could be reached, not whether a release exists: an answer without
    // a usable release still reports true, and then nothing more happens.
    emit sig_checking_result(outcome != LatestRelease::NetworkError);
    if (outcome != LatestRelease::Found)
        return;
    // Must be stored before start_download(), which reads the asset list from m_release. No
    // version is compared here, so each release found is downloaded again.
    m_release = release;
    m_latestVersion = LatestRelease::versionParts(m_release);
    emit sig_latest_ver(m_latestVersion);
    m_notes = LatestRelease::notes(m_release);
    emit sig_what_news(m_notes);
    start_download();
}

// Can also be called from the screen. Before a release has been found the asset list is empty, and
// the call ends without a signal.
void DefaultProfileDownloader::start_download()
{
    const QVariantList assets = m_release.value(QStringLiteral("assets")).toList();
    m_assetCount = assets.size();
    m_assetIndex = 0;
    m_failures.clear();
    if (m_assetCount > 0)
        fetchAsset(0);
}

void DefaultProfileDownloader::fetchAsset(int index)
{
    const QVariantMap asset = m_release.value(QStringLiteral("assets")).toList().value(index).toMap();
    m_assetName = asset.value(QStringLiteral("name")).toString();
    // The name comes from the network and is joined to the folder path, so anything but a plain
    // file name could point outside the folder. Such an asset counts as failed and the next one
    // follows.
    if (!PlainFileName::isPlain(m_assetName)) {
        assetEnded(QStringLiteral("%1 is not a plain file name").arg(m_assetName));
        return;
    }
    QDir().mkpath(m_folder);
    BoundedDownload *d = BoundedDownload::get(
        m_nam.get(), QNetworkRequest(QUrl(asset.value(QStringLiteral("browser_download_url")).toString())),
        InputLimits::kReleaseAssetBytes, this);
    // A reply cut short or refused never replaces a good stored file.
    d->saveTo(m_folder + m_assetName);
    d->expectListedSize(asset.value(QStringLiteral("size")));
    connect(d, &BoundedDownload::progress, this, &DefaultProfileDownloader::slotDownloadProgress);
    connect(d, &BoundedDownload::finished, this, [this, d](bool ok) { assetEnded(ok ? QString() : d->errorString()); });
}

void DefaultProfileDownloader::assetEnded(const QString &failure)
{
    // An empty text means the asset was stored. With three assets of which the second fails, one
    // reason is sent with sig_download_failed and then sig_download_done follows.
    if (!failure.isEmpty())
        m_failures << failure;
    ++m_assetIndex;
    if (m_assetIndex < m_assetCount) {
        fetchAsset(m_assetIndex);
        return;
    }
    // The assets that were stored are usable even when others failed; the
    // failures are told all the same.
    if (!m_failures.isEmpty())
        emit sig_download_failed(m_failures.join(QLatin1Char('\n')));
    if (failure.isEmpty())
        emit sig_download_done();
}

void DefaultProfileDownloader::slotDownloadFinished(QNetworkReply *reply)
{
    // Assets report through BoundedDownload; a reply handed in here is only released.
    if (reply)
        reply->deleteLater();
}

void DefaultProfileDownloader::slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes)
{
    // A total of zero or less means the size is unknown; skipping it also avoids dividing by zero.
    // Otherwise 512 of 2048 bytes give 25. The percentage is that of the current asset, so it
    // starts over with each one.
    if (totalBytes <= 0)
        return;
    m_progress = uint8_t(receivedBytes * 100 / totalBytes);
    emit sig_downloadFileProgressChanged(m_progress);
}

QStringList DefaultProfileDownloader::get_all_wren_u_profile()
{
    // Bare file names without the folder, sorted regardless of case; a folder that does not exist
    // yet gives an empty list.
    return QDir(m_folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString DefaultProfileDownloader::get_image_path()
{
    // The same folder the profiles are stored in, with its trailing slash, so a file name can be
    // appended as it is.
    return m_folder;
}
