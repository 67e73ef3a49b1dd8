#pragma once

#include "core/NetworkAccess.h"

#include "core/ReachabilityProbe.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QNetworkReply;
class BoundedDownload;

// Looks for the newest firmware release of the connected gimbal and
// downloads its image on request.
class AutoUpdate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint8_t downloadFileProgress READ downloadFileProgress WRITE setDownloadFileProgress NOTIFY
                   sig_downloadFileProgressChanged)
public:
    explicit AutoUpdate(QObject *parent = nullptr);
    ~AutoUpdate() override;

    static QString repositoryFor(int systemId);

    uint8_t downloadFileProgress() const { return m_progress; }
    void setDownloadFileProgress(uint8_t value);

    Q_INVOKABLE void checkForRemoteUpdate(int systemId);
    Q_INVOKABLE void start_download();

    QString downloadFolder() const { return m_downloadFolder; }
    bool internetReachable() const { return m_internetReachable; }
    void setProbeTimeout(int ms) { m_probeTimeoutMs = ms; }

public slots:
    void slotDownloadFinished(QNetworkReply *reply);
    void slotDownloadProgress(qlonglong receivedBytes, qlonglong totalBytes);

signals:
    void sig_no_internet(bool status);
    void sig_checking_result(bool status);
    void sig_latest_ver(QStringList firm_ver);
    void sig_what_news(QString what_news);
    void sig_downloadFileProgressChanged(int value);
    void sig_savefile_done();
    void sig_firmware_path(QString path);
    // A download that ends without a stored image (no image in the release,
    // a network error, a file that cannot be written).
    void sig_download_failed(QString reason);

private:
    void onReleaseReply(const BoundedDownload *answer);

    QString m_downloadFolder;
    NetworkAccess m_nam;
    QString m_saveName;
    QPointer<BoundedDownload> m_download;
    uint8_t m_progress = 0;
    QVariantMap m_latestRelease;
    QStringList m_latestVersion;
    QString m_whatsNew;
    bool m_internetReachable = false;
    int m_probeTimeoutMs = ReachabilityProbe::kDefaultTimeoutMs;
};
