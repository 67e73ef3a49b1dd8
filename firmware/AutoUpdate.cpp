#include "firmware/AutoUpdate.h"

#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"
#include "core/LatestRelease.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

AutoUpdate::AutoUpdate(QObject *parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    m_downloadFolder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + QStringLiteral("/DownloadedFirmware/");
}

AutoUpdate::~AutoUpdate() = default;

QString AutoUpdate::repositoryFor(int systemId)
{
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
    m_internetReachable = ReachabilityProbe::reachable(ServiceConfig::reachabilityProbe(), m_probeTimeoutMs);
    if (!m_internetReachable) {
        emit sig_no_internet(false);
        return;
    }
    QNetworkReply *reply = m_nam->get(
        LatestRelease::request(ServiceConfig::releasesApiBase() + ServiceConfig::repositoryOwner()
                               + repositoryFor(systemId) + QStringLiteral("/releases/latest")));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReleaseReply(reply); });
}

void AutoUpdate::onReleaseReply(QNetworkReply *reply)
{
    reply->deleteLater();
    QVariantMap release;
    const LatestRelease::Outcome outcome = LatestRelease::read(reply, release);
    emit sig_checking_result(outcome != LatestRelease::NetworkError);
    if (outcome != LatestRelease::Found)
        return;
    m_latestRelease = release;
    m_latestVersion = LatestRelease::versionParts(m_latestRelease);
    emit sig_latest_ver(m_latestVersion);
    m_whatsNew = LatestRelease::notes(m_latestRelease);
    emit sig_what_news(m_whatsNew);
}

void AutoUpdate::start_download()
{
    bool requested = false;
    for (const QVariant &a : m_latestRelease.value(QStringLiteral("assets")).toList()) {
        const QVariantMap asset = a.toMap();
        const QString name = asset.value(QStringLiteral("name")).toString();
        // The name becomes a local file name: only plain names are taken.
        if (!name.contains(QLatin1String(".hex")) || !PlainFileName::isPlain(name))
            continue;
        m_saveName = name;
        m_nam->get(QNetworkRequest(QUrl(asset.value(QStringLiteral("browser_download_url")).toString())));
        connect(m_nam, &QNetworkAccessManager::finished, this, &AutoUpdate::slotDownloadFinished, Qt::UniqueConnection);
        requested = true;
    }
    if (!requested)
        emit sig_download_failed(QStringLiteral("The latest release holds no firmware image."));
}

void AutoUpdate::slotDownloadFinished(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::downloadProgress, this, &AutoUpdate::slotDownloadProgress, Qt::UniqueConnection);
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!target.isEmpty()) {
        QNetworkReply *next = m_nam->get(QNetworkRequest(reply->url().resolved(target)));
        connect(next, &QNetworkReply::downloadProgress, this, &AutoUpdate::slotDownloadProgress);
        reply->deleteLater();
        return;
    }
    // A refused or broken download must not replace an image stored earlier.
    QString failure;
    if (reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
    } else {
        QDir().mkpath(m_downloadFolder);
        QString folder = m_downloadFolder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        QSaveFile file(folder + m_saveName);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(reply->readAll());
            if (file.commit()) {
                emit sig_savefile_done();
                emit sig_firmware_path(file.fileName());
            } else {
                failure = file.errorString();
            }
        } else {
            failure = file.errorString();
        }
    }
    disconnect(m_nam, nullptr, this, nullptr);
    reply->deleteLater();
    if (!failure.isEmpty())
        emit sig_download_failed(failure);
}

void AutoUpdate::slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes)
{
    if (totalBytes <= 0)
        return;
    setDownloadFileProgress(uint8_t(receivedBytes * 100 / totalBytes));
}
