#pragma once

#include "firmware/BootloaderEntry.h"

#include <QObject>
#include <QString>
#include <QTimer>

class GimbalSession;
class BootloaderFlasher;
class SerialLink;

// A firmware upgrade through the serial bootloader as one flow the upgrade
// pages bind to and a test drives: the image is checked when chosen, then
// UPGRADE finds the gimbal (again, after a re-plug), drives the reset lines,
// switches the port to the bootloader's settings, flashes and verifies,
// restarts the gimbal and waits for its heartbeat. Every run ends, in success
// or in a reason, and can be started again.
class UpgradeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    // The status line: what the flow is doing, or why it stopped.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // A flash runs: the dashboard and the page's other controls are locked.
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // UPGRADE acts: an image is chosen, it passed its checks and nothing runs.
    Q_PROPERTY(bool canStart READ canStart NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int verifyProgress READ verifyProgress NOTIFY progressChanged)
    // "hex", "zip" or "" for the chosen image.
    Q_PROPERTY(QString fileKind READ fileKind NOTIFY selectionChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY selectionChanged)
    // What a chosen package carries besides its image.
    Q_PROPERTY(QString releaseNote READ releaseNote NOTIFY selectionChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY selectionChanged)
    Q_PROPERTY(QString profilePath READ profilePath NOTIFY selectionChanged)
public:
    enum State {
        Idle,      // nothing chosen
        Refused,   // the chosen file cannot be flashed; nothing was sent
        Ready,     // an image is chosen and checked
        Searching, // no port is open: looking for the gimbal on every serial port
        Entering,  // reset lines into the bootloader
        Syncing,   // waiting for the bootloader's answer
        Erasing,
        Writing,
        Verifying,
        Restarting, // written; waiting for the gimbal's heartbeat
        Done,
        Failed,
    };
    Q_ENUM(State)

    UpgradeController(BootloaderFlasher *flasher, SerialLink *serial, GimbalSession *session,
                      QObject *parent = nullptr);

    State state() const { return m_state; }
    QString stateName() const;
    QString message() const { return m_message; }
    bool busy() const;
    bool canStart() const;
    int progress() const { return m_progress; }
    int verifyProgress() const { return m_verifyProgress; }
    QString fileKind() const { return m_fileKind; }
    QString filePath() const { return m_filePath; }
    QString releaseNote() const { return m_releaseNote; }
    QString profileName() const { return m_profileName; }
    QString profilePath() const { return m_profilePath; }

    // Bounds; tests shorten them.
    void setSearchTimeoutMs(int ms) { m_searchTimeoutMs = ms; }
    void setSyncTimeoutMs(int ms) { m_syncWatch.setInterval(ms); }
    void setSyncAttempts(int n) { m_syncAttempts = qMax(1, n); }
    void setHeartbeatWaitMs(int ms) { m_heartbeatWatch.setInterval(ms); }
    int syncAttempts() const { return m_syncAttempts; }

    // Takes a ".hex" or ".zip" file (a file URL or a plain path) and checks it
    // at once; false for any other kind of file (the page may offer it to the
    // camera module). A refused file is said in `message`.
    Q_INVOKABLE bool choose(const QString &file);
    // Flashes the chosen image (also again, after a failure).
    Q_INVOKABLE void start();
    // Stops a running flash where it stands; the link keeps its mode.
    Q_INVOKABLE void cancel();

signals:
    void stateChanged();
    void progressChanged();
    void selectionChanged();
    // A run ended: written, verified and the gimbal back (true), or not.
    void finished(bool ok);

private:
    void setState(State state, const QString &message);
    void setProgress(int write, int verify);
    void fail(const QString &reason);
    void search();
    void onHeartbeat(bool alive);
    void enterBootloader();
    void syncAttempt();
    void onSyncWatch();
    void restart();
    void stopWatches();

    BootloaderFlasher *m_flasher;
    SerialLink *m_serial;
    GimbalSession *m_session;

    State m_state = Idle;
    QString m_message;
    int m_progress = 0;
    int m_verifyProgress = 0;
    QString m_fileKind;
    QString m_filePath;
    QString m_releaseNote;
    QString m_profileName;
    QString m_profilePath;
    // The model of the gimbal being flashed, kept while it sits in its bootloader.
    int m_modelCode = -1;

    int m_searchTimeoutMs = 30000;
    int m_syncAttempts = 3;
    int m_attempt = 0;
    BootloaderEntry m_entry;
    QTimer m_searchWatch;
    QTimer m_syncWatch;
    QTimer m_heartbeatWatch;
};
