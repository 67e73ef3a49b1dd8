#pragma once

#include "mavlink/TlogWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class GimbalSession;

// Records every session to a MAVLink telemetry log: one file per connection,
// every frame in both directions, named by the date and time the connection
// began and the gimbal's unique id ("unknown-id" until the gimbal tells it).
// The frames just before the connection (the heartbeat that made it, the
// tool's requests) are kept in a short buffer and go first into the file.
// The folder is kept under its cap: the oldest recordings are removed, never
// the one being written; a recording that alone reaches the cap stops.
class SessionRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(QString currentFile READ currentFile NOTIFY recordingChanged)
    // Why the last recording stopped early or could not start; empty otherwise.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
public:
    static constexpr int kPreRollFrames = 256;
    static constexpr int kFlushMs = 1000;

    explicit SessionRecorder(GimbalSession *session, QObject *parent = nullptr);
    ~SessionRecorder() override;

    bool enabled() const { return m_enabled; }
    // Off: the running recording is closed and no new one starts.
    void setEnabled(bool enabled);
    QString folder() const { return m_folder; }
    void setFolder(const QString &folder);
    qint64 capBytes() const { return m_capBytes; }
    void setCapBytes(qint64 bytes);
    bool recording() const { return m_writer.isOpen(); }
    QString currentFile() const { return m_writer.isOpen() ? m_writer.path() : QString(); }
    QString problem() const { return m_problem; }

    // Records the running (or else the next) connection into exactly this file,
    // outside the folder's names and cap: the command line names its file.
    void recordTo(const QString &path);

    // Microseconds since 1970, never going back within the run.
    quint64 nowUs() const;

    // "2026-12-21_09-47-38_<uid>.tlog"; the unique id's words joined by "-".
    static QString fileNameFor(const QDateTime &start, const QString &uniqueId);

    // Opens the folder in the desktop's file manager.
    Q_INVOKABLE bool openFolder() const;

public slots:
    // Writes what is gathered (also done every second while recording).
    void flush();

signals:
    void enabledChanged(bool enabled);
    void folderChanged();
    void recordingChanged();
    void problemChanged();
    // A recording was closed (its connection ended, or recording was turned off).
    void recordingFinished(const QString &path);

private:
    void frame(const char *data, uint length);
    void connectionChanged(bool connected);
    void start();
    void stop();
    void nameFromUniqueId();
    void keepUnderCap();
    void setProblem(const QString &problem);
    QString freePath(const QString &name) const;

    GimbalSession *m_session;
    bool m_enabled = true;
    QString m_folder;
    qint64 m_capBytes = 200LL * 1024 * 1024;
    TlogWriter m_writer;
    QString m_fixedPath;
    QDateTime m_start;
    bool m_named = false;
    QString m_problem;
    QTimer m_flushTimer;

    qint64 m_epochUs = 0;
    QElapsedTimer m_clock;

    struct Held
    {
        quint64 timeUs;
        QByteArray bytes;
    };
    QVector<Held> m_preRoll;
    int m_preRollNext = 0;
};
