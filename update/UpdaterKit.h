#pragma once

#include "core/NetworkAccess.h"

#include <QHash>
#include <QObject>
#include <QString>

class QNetworkReply;
class BoundedDownload;

// A small updater kit: fetches an application's appcast (JSON), keeps the
// values of each appcast address, and tells whether its latest version is
// newer (by VersionNumber). One instance per process, like the kit it stands
// in for.
class UpdaterKit : public QObject
{
    Q_OBJECT
public:
    static UpdaterKit *getInstance();

    // Platform keys tried in order inside the appcast's "updates" object.
    static QStringList platformKeys();

    void setNotifyOnFinish(const QString &url, bool notify);
    void setNotifyOnUpdate(const QString &url, bool notify);
    void setDownloaderEnabled(const QString &url, bool enabled);
    void setUseCustomInstallProcedures(const QString &url, bool custom);
    void setModuleVersion(const QString &url, const QString &version);
    void setModuleName(const QString &url, const QString &name);

    void checkForUpdates(const QString &url);

    bool getUpdateAvailable(const QString &url) const;
    QString getLatestVersion(const QString &url) const;
    QString getChangelog(const QString &url) const;
    QString getDownloadUrl(const QString &url) const;
    QString getOpenUrl(const QString &url) const;
    // The installer's SHA-256 (hex) from the appcast, empty when it gives none.
    QString getSha256(const QString &url) const;
    QString getModuleVersion(const QString &url) const;

signals:
    void checkingFinished(const QString &url);
    void appcastDownloaded(const QString &url, const QByteArray &data);
    // The appcast could not be fetched or read; the stored values are unchanged.
    void checkingFailed(const QString &url, const QString &reason);

private:
    explicit UpdaterKit(QObject *parent = nullptr);
    void onReply(const QString &url, const BoundedDownload *answer);

    struct Entry
    {
        bool notifyOnFinish = true;
        bool notifyOnUpdate = true;
        bool downloaderEnabled = true;
        bool customInstall = false;
        QString moduleName;
        QString moduleVersion;
        QString latestVersion;
        QString changelog;
        QString downloadUrl;
        QString openUrl;
        QString sha256;
        bool updateAvailable = false;
    };
    Entry &entry(const QString &url);

    NetworkAccess m_nam;
    QHash<QString, Entry> m_entries;
};
