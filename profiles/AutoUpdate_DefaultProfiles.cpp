/*
 * Fetches the latest release of the default profiles and stores its assets in a local folder.
 * checkForRemoteUpdate() leads through onReleaseReply() to start_download(), and from there the
 * assets are fetched strictly one after another. fetchAsset() starts one, and
 * slotDownloadFinished() stores it and starts the next. m_assetIndex and m_assetName describe the
 * single asset in flight, so this chain depends on one download at a time.
 */
#include "profiles/AutoUpdate_DefaultProfiles.h"

#include "core/PlainFileName.h"
#include "core/ReachabilityProbe.h"
#include "settings/ServiceConfig.h"
#include "core/LatestRelease.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

AutoUpdate_DefaultProfiles::AutoUpdate_DefaultProfiles(QObject *parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    m_folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/Wren_U_Profiles/");
}

AutoUpdate_DefaultProfiles::~AutoUpdate_DefaultProfiles() = default;

QString AutoUpdate_DefaultProfiles::releaseUrl() const
{
    return ServiceConfig::releasesApiBase() + ServiceConfig::repositoryOwner()
        + QStringLiteral("WREN_U_Profiles/releases/latest");
}

void AutoUpdate_DefaultProfiles::checkForRemoteUpdate()
{
    if (!ReachabilityProbe::reachable(ServiceConfig::reachabilityProbe(), m_probeTimeoutMs)) {
        // Without a connection this is the only signal sent; sig_checking_result is not emitted.
        emit sig_no_internet(false);
        return;
    }
    QNetworkReply *reply = m_nam->get(LatestRelease::request(releaseUrl()));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReleaseReply(reply); });
}

void AutoUpdate_DefaultProfiles::onReleaseReply(QNetworkReply *reply)
{
    reply->deleteLater();
    QVariantMap release;
    const LatestRelease::Outcome outcome = LatestRelease::read(reply, release);
    // Only a network error reports false. An answer that holds no release still reports true, and
    // the check then ends at the next test.
    emit sig_checking_result(outcome != LatestRelease::NetworkError);
    if (outcome != LatestRelease::Found)
        return;
    m_release = release;
    m_latestVersion = LatestRelease::versionParts(m_release);
    emit sig_latest_ver(m_latestVersion);
    m_notes = LatestRelease::notes(m_release);
    emit sig_what_news(m_notes);
    // The version is only announced, not compared, so a release that was found is downloaded
    // whatever its number.
    start_download();
}

void AutoUpdate_DefaultProfiles::start_download()
{
    const QVariantList assets = m_release.value(QStringLiteral("assets")).toList();
    m_assetCount = assets.size();
    // A release without assets leaves the count at 0: nothing is fetched and sig_download_done is
    // not emitted.
    m_assetIndex = 0;
    if (m_assetCount > 0)
        fetchAsset(0);
}

void AutoUpdate_DefaultProfiles::fetchAsset(int index)
{
    const QVariantMap asset = m_release.value(QStringLiteral("assets")).toList().value(index).toMap();
    m_assetName = asset.value(QStringLiteral("name")).toString();
    m_nam->get(QNetworkRequest(QUrl(asset.value(QStringLiteral("browser_download_url")).toString())));
    // The manager's signal is used so that a reply reached through a redirect arrives in the same
    // slot as the first one.
    connect(m_nam, &QNetworkAccessManager::finished, this, &AutoUpdate_DefaultProfiles::slotDownloadFinished,
            Qt::UniqueConnection);
}

void AutoUpdate_DefaultProfiles::watchProgress(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::downloadProgress, this, &AutoUpdate_DefaultProfiles::slotDownloadProgress,
            Qt::UniqueConnection);
}

void AutoUpdate_DefaultProfiles::slotDownloadFinished(QNetworkReply *reply)
{
    watchProgress(reply);
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isValid() && !target.isEmpty()) {
        // The target may be relative, so it is resolved against the address that sent it. Index,
        // name and connection stay as they are, because this is still the same asset.
        QNetworkReply *next = m_nam->get(QNetworkRequest(reply->url().resolved(target)));
        watchProgress(next);
        reply->deleteLater();
        return;
    }

    // A reply cut short or refused must not replace a good stored file.
    bool written = false;
    if (reply->error() == QNetworkReply::NoError && PlainFileName::isPlain(m_assetName)) {
        QDir().mkpath(m_folder);
        QSaveFile file(m_folder + m_assetName);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(reply->readAll());
            // QSaveFile replaces the old file only here, and commit() also fails if an earlier
            // write did, which covers the unchecked write above.
            written = file.commit();
        }
    }
    // Worked out before the index moves on: with 3 assets, index 2 gives 3 >= 3.
    const bool last = m_assetIndex + 1 >= m_assetCount;
    if (written && last)
        emit sig_download_done();
    disconnect(m_nam, &QNetworkAccessManager::finished, this, &AutoUpdate_DefaultProfiles::slotDownloadFinished);
    reply->deleteLater();

    ++m_assetIndex;
    if (m_assetIndex < m_assetCount)
        fetchAsset(m_assetIndex);
}

void AutoUpdate_DefaultProfiles::slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes)
{
    // Qt reports -1 when the size is unknown, and 0 would divide by zero. Otherwise 50 of 200
    // bytes gives 25.
    if (totalBytes <= 0)
        return;
    m_progress = uint8_t(receivedBytes * 100 / totalBytes);
    emit sig_downloadFileProgressChanged(m_progress);
}

QStringList AutoUpdate_DefaultProfiles::get_all_wren_u_profile()
{
    return QDir(m_folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString AutoUpdate_DefaultProfiles::get_image_path()
{
    return m_folder;
}
