#pragma once

#include "core/NetworkAccess.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "core/ReachabilityProbe.h"

class QNetworkReply;
class BoundedDownload;

// Downloads the latest default profiles of the Wren U family from the maker's
// release repository into the Wren U folder.
class DefaultProfileDownloader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint8_t downloadFileProgress READ downloadFileProgress NOTIFY sig_downloadFileProgressChanged)
public:
    explicit DefaultProfileDownloader(QObject *parent = nullptr);
    ~DefaultProfileDownloader() override;

    Q_INVOKABLE void checkForRemoteUpdate();
    Q_INVOKABLE void start_download();
    Q_INVOKABLE uint8_t downloadFileProgress() const { return m_progress; }

    // How long the reachability probe may take before the internet counts as unreachable.
    void setProbeTimeout(int ms) { m_probeTimeoutMs = ms; }
    QString releaseUrl() const;

public slots:
    QStringList get_all_wren_u_profile();
    QString get_image_path();
    void slotDownloadFinished(QNetworkReply *reply);
    void slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes);

signals:
    void sig_downloadFileProgressChanged(int value);
    void sig_checking_result(bool status);
    void sig_latest_ver(QStringList firm_ver);
    void sig_what_news(QString what_news);
    void sig_firmware_path(QString path);
    void sig_savefile_done();
    void sig_no_internet(bool status);
    void sig_download_done();
    // Some assets could not be stored (each reason on its own line); the
    // files they would have replaced stay as they were. Comes before
    // sig_download_done, which follows when the last asset was stored.
    void sig_download_failed(QString reason);

private:
    void onReleaseReply(const BoundedDownload *answer);
    void fetchAsset(int index);
    void assetEnded(const QString &failure);

    NetworkAccess m_nam;
    QString m_folder;
    QVariantMap m_release;
    QStringList m_latestVersion;
    QString m_notes;
    int m_assetCount = 0;
    int m_assetIndex = 0;
    QString m_assetName;
    QStringList m_failures;
    uint8_t m_progress = 0;
    int m_probeTimeoutMs = ReachabilityProbe::kDefaultTimeoutMs;
};
