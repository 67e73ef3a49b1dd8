#pragma once

#include "core/NetworkAccess.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class BoundedDownload;

// Checks the application's appcast, reports to the update dialog, downloads
// the new installer and opens it once its checksum is confirmed.
class appUpdate : public QObject
{
    Q_OBJECT
public:
    explicit appUpdate(QObject *parent = nullptr);
    ~appUpdate() override;

    QString appcastUrl() const { return m_url; }
    QString downloadFolder() const;
    QString fileName() const { return m_fileName; }

    // Text helpers of the progress panel.
    static QString sizeText(qint64 bytes);
    // Empty when nothing can be estimated yet (no time elapsed, or no bytes).
    static QString remainingTimeText(qint64 received, qint64 total, qint64 elapsedSeconds);

public slots:
    void checkForUpdates(bool force);
    void autoCheckForUpdates();
    void checkVersion();
    void onDownloadButtonClicked();
    void closeDownload();
    void setShowWindowDisable(bool disable);
    void updateChangelog(const QString &url);
    void displayAppcast(const QString &url, const QByteArray &reply);

signals:
    void app_title_label(QString title);
    void app_is_the_latest(QString title);
    void app_inforVersion(QString installVersion, QString latestVersion);
    void app_inforChangelog(QString appChangelog);
    void app_inforUpdatePercent(int appPercent);
    void app_inforCalculateSize(QString appSize);
    void app_inforCalculateTime(QString appTime);
    void app_inforNew(bool state);
    // The installer was kept closed; carries the reason for the dialog.
    void app_inforVerifyFailed(QString reason);
    // The check or the download failed (HTTP error, cut, bad redirect, over
    // its bound, not written) or the release page is not a web address.
    void app_inforFailed(QString reason);
    // The installer was downloaded whole and its checksum matched; it is opened next.
    void app_inforDownloaded(QString path);
    void showNormal();
    void close();
    void app_destroyDownload();

private slots:
    void resetControls();
    void onUpdateAvailable();
    void onCheckFinished(const QString &url);
    void startDownload(const QUrl &url);
    void openDownload(const QString &file);
    void openDownloadFolder(const QString &file);
    void onDownloadFinished();
    void updateProgress(qint64 received, qint64 total);
    void calculateSizes(qint64 received, qint64 total);
    void calculateTimeRemaining(qint64 received, qint64 total);

private:
    bool updateAvailable() const;
    // `name`, or "name (1).ext" and so on when a file of that name exists.
    static QString freeName(const QString &folder, const QString &name);

    QString m_url;
    bool m_checking = false;
    bool m_forceReport = false;
    bool m_dontShowWindow = false;
    bool m_downloadStarted = false;
    bool m_cancelRequested = false;
    qint64 m_startTime = 0;
    QString m_changelog;
    QString m_installedVersion;
    QString m_latestVersion;
    QString m_fileName;
    QPointer<BoundedDownload> m_download;
    NetworkAccess m_nam;
};
