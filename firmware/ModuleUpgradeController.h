#pragma once

#include <QObject>
#include <QString>

class GimbalSession;
class ModuleFirmwareUpdater;
class SerialLink;

// The camera module's firmware upgrade as one flow the manual upgrade page
// binds to and a test drives: the ".bin" image is checked when it is
// chosen, CAM UPGRADE sends it through the module updater over the gimbal's
// link, and every run ends in success or in a reason the user reads before
// leaving it with a button. A failed run can be started again.
class ModuleUpgradeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    // The status line: what the flow is doing, or why it stopped.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // A transfer runs: the page's other controls are locked.
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    // CAM UPGRADE acts: an image is chosen, it passed its checks and nothing runs.
    Q_PROPERTY(bool canStart READ canStart NOTIFY stateChanged)
    // A run has ended and its outcome waits for the user's button.
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY stateChanged)
    Q_PROPERTY(int progress READ progress NOTIFY progressChanged)
    // The module has shown itself (the page offers CAM UPGRADE).
    Q_PROPERTY(bool modulePresent READ modulePresent NOTIFY modulePresentChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY selectionChanged)
public:
    enum State {
        Idle,      // nothing chosen
        Refused,   // the chosen ".bin" cannot be sent; nothing was sent
        Ready,     // an image is chosen and checked
        Upgrading, // the module reboots into its bootloader and takes the image
        Done,
        Failed,
    };
    Q_ENUM(State)

    ModuleUpgradeController(ModuleFirmwareUpdater *updater, SerialLink *serial, GimbalSession *session,
                            QObject *parent = nullptr);

    State state() const { return m_state; }
    QString stateName() const;
    QString message() const { return m_message; }
    bool busy() const { return m_state == Upgrading; }
    bool canStart() const;
    bool hasOutcome() const { return m_state == Done || m_state == Failed; }
    int progress() const { return m_progress; }
    bool modulePresent() const { return m_modulePresent; }
    QString filePath() const { return m_filePath; }

    // Takes a ".bin" file (a file URL or a plain path) and checks it at once;
    // false for any other kind of file. A refused file is said in `message`.
    Q_INVOKABLE bool choose(const QString &file);
    // Sends the chosen image (also again, after a failure).
    Q_INVOKABLE void start();
    // The user leaves the outcome: the chosen image stays for another run.
    Q_INVOKABLE void dismiss();
    // The page opens: asks the updater what it knows of the module.
    Q_INVOKABLE void refreshPresence();

signals:
    void stateChanged();
    void progressChanged();
    void modulePresentChanged();
    void selectionChanged();
    // A run ended: the module took the whole image (true), or not.
    void finished(bool ok);

private:
    void setState(State state, const QString &message);
    void setProgress(int percent);
    void onError(int code);
    void fail(const QString &reason);

    ModuleFirmwareUpdater *m_updater;
    SerialLink *m_serial;
    GimbalSession *m_session;

    State m_state = Idle;
    QString m_message;
    int m_progress = 0;
    bool m_modulePresent = false;
    bool m_fileOk = false;
    QString m_filePath;
};
