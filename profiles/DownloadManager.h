#pragma once

#include "core/NetworkAccess.h"

#include <QPointer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QNetworkReply;
class BoundedDownload;

// Fetches the numbered sample profiles into the reference folder, copies them
// into the user profile folder and hands their names to the profile store.
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

    // Samples fetched by one sync at most.
    static constexpr int kMaxSamples = 100;

    Q_INVOKABLE void beginSync();

    bool isSyncRunning() const { return m_running; }
    QString referenceFolder() const { return m_refFolder; }
    QString userProfileFolder() const { return m_userFolder; }
    QString repositoryBase() const { return m_repoBase; }

signals:
    void profile_list_changed(QList<QString> list);
    void finished();

private slots:
    void downloadReadyRead();
    void downloadFinished();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    void startDownload(const QUrl &url);
    void endOfChain();
    void readSampleList();
    void copySamples();

    NetworkAccess m_nam;
    QString m_refFolder;
    QString m_userFolder;
    QString m_repoBase;
    QStringList m_sampleNames;
    int m_count = 0;
    int m_phase = 1;
    bool m_running = false;
    QPointer<BoundedDownload> m_download;
};
