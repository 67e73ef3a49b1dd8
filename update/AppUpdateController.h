#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class appUpdate;

// The application update as one flow the update dialog binds to and a test
// drives: check the feed, show what it offers, download and open the
// installer. Every step ends, in a result or a reason, and the flow can be
// run again in the same run (a second check, a retried download).
class AppUpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    // The headline: what the flow is doing or found.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Why the last step failed; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY progressChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY progressChanged)
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY versionsChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY versionsChanged)
    Q_PROPERTY(QString changelog READ changelog NOTIFY versionsChanged)
    // UPGRADE acts: a newer version is known and nothing runs.
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY stateChanged)
public:
    enum State {
        Idle,
        Checking,
        UpToDate,
        Available,
        Downloading,
        Opening, // downloaded and checked; the installer is being opened
        Failed,
    };
    Q_ENUM(State)

    explicit AppUpdateController(appUpdate *updater, QObject *parent = nullptr);

    State state() const { return m_state; }
    QString stateName() const;
    QString message() const { return m_message; }
    QString error() const { return m_error; }
    int progress() const { return m_progress; }
    QString sizeText() const { return m_sizeText; }
    QString timeText() const { return m_timeText; }
    QString installedVersion() const { return m_installed; }
    QString latestVersion() const { return m_latest; }
    QString changelog() const { return m_changelog; }
    bool canDownload() const;

    // How long a check may wait for the feed before it counts as failed.
    void setCheckBoundMs(int ms) { m_checkBound.setInterval(ms); }

    // Asks the feed again (also after a failure or a finished check).
    Q_INVOKABLE void check();
    Q_INVOKABLE void download();
    // After a failure: the download again when a newer version is known, else the check.
    Q_INVOKABLE void retry();
    // Stops a download; the dialog closes.
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    void progressChanged();
    void versionsChanged();

private:
    void setState(State state, const QString &message, const QString &error = QString());
    void resetProgress();
    void fail(const QString &reason);

    appUpdate *m_updater;
    State m_state = Idle;
    QString m_message;
    QString m_error;
    int m_progress = 0;
    QString m_sizeText;
    QString m_timeText;
    QString m_installed;
    QString m_latest;
    QString m_changelog;
    bool m_newer = false;
    bool m_failedInDownload = false;
    QTimer m_checkBound;
};
