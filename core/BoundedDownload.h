#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QVariant>

#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

// One HTTP request whose answer cannot hurt: at most `maxBytes` are taken
// (checked as the bytes arrive, never after), redirects are followed only to
// http(s) and only a few times, and any status but 2xx is a failure. The
// answer is kept in memory, or written straight into a temporary file beside
// its target that replaces the target only when everything arrived and passed
// every check (size, checksum, the writes themselves). finished() comes
// exactly once; the object deletes itself after it.
class BoundedDownload : public QObject
{
    Q_OBJECT
public:
    // Longest silence of the server before the request is given up.
    static constexpr int kDefaultStallMs = 60000;

    ~BoundedDownload() override;

    static BoundedDownload *get(QNetworkAccessManager *nam, QNetworkRequest request, qint64 maxBytes,
                                QObject *parent = nullptr);
    static BoundedDownload *post(QNetworkAccessManager *nam, QNetworkRequest request, const QByteArray &body,
                                 qint64 maxBytes, QObject *parent = nullptr);

    // Streams the answer into `path` instead of memory. Call at once, before
    // control returns to the event loop. False (and the request aborted) when
    // the temporary file cannot be created.
    bool saveTo(const QString &path);
    // The exact size the answer must have (as a release listing gives it).
    void expectBytes(qint64 size) { m_expectedBytes = size; }
    // The same from a listing's "size" value; ignored unless it is a positive number.
    void expectListedSize(const QVariant &size);
    // The SHA-256 (hex) the whole answer must have; checked before saving.
    void expectSha256(const QString &hex);
    // For tests: a shorter stall limit for the requests started from now on.
    static void setStallTimeout(int ms);

    bool succeeded() const { return m_ok; }
    // Why the request failed, in words for the user; empty on success.
    QString errorString() const { return m_error; }
    // The answer when it was kept in memory.
    const QByteArray &body() const { return m_body; }
    QString savedPath() const { return m_path; }
    int httpStatus() const { return m_status; }
    // SHA-256 (hex, lower case) of the answer's bytes as they were taken.
    QString receivedSha256() const { return QString::fromLatin1(m_hash.result().toHex()); }
    QNetworkReply *reply() const { return m_reply; }

    // Stops the request; finished(false) follows with `reason`.
    void abort(const QString &reason);

signals:
    void progress(qint64 received, qint64 total);
    void finished(bool ok);

private:
    BoundedDownload(QNetworkReply *reply, qint64 maxBytes, QObject *parent);
    static QNetworkRequest prepared(QNetworkRequest request);
    void onMetaData();
    void onReadyRead();
    void onRedirected(const QUrl &url);
    void onFinished();
    void fail(const QString &reason);
    QString target() const;

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes;
    qint64 m_received = 0;
    int m_redirects = 0;
    int m_status = 0;
    bool m_ok = false;
    bool m_done = false;
    QString m_error;
    QByteArray m_body;
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_expectedSha;
    qint64 m_expectedBytes = -1;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};
