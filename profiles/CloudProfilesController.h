#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class CloudProfileClient;

// The cloud view's flow over the cloud profile client: logging in, signing
// up and resetting the password, the user's cloud list beside the local
// profiles, transfers, sync and logging out. One request at a time; each ends
// with its answer, with the reason of a failed request as soon as it is
// known, or after the wait bound. The screen binds to its state and shows
// `flashed` in its status line and `remind` in the message box.
class CloudProfilesController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    // A request is on its way; its name is `request`.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "login", "signup", "reset", "refresh", "upload", "download", "delete", "sync"; empty when idle.
    Q_PROPERTY(QString request READ request NOTIFY busyChanged)
    Q_PROPERTY(QStringList cloudFiles READ cloudFiles NOTIFY cloudFilesChanged)
    Q_PROPERTY(QStringList localFiles READ localFiles NOTIFY localFilesChanged)
    // The email of the last successful login, for the login form.
    Q_PROPERTY(QString email READ email NOTIFY loggedInChanged)
    // The last result shown in the status line.
    Q_PROPERTY(QString message READ message NOTIFY flashed)
public:
    static constexpr int kDefaultWaitMs = 10000;

    explicit CloudProfilesController(CloudProfileClient *client, QObject *parent = nullptr);

    bool loggedIn() const { return m_loggedIn; }
    bool busy() const { return !m_request.isEmpty(); }
    QString request() const { return m_request; }
    QStringList cloudFiles() const;
    QStringList localFiles() const { return m_localFiles; }
    QString email() const;
    QString message() const { return m_message; }

    // For tests: how long a request may go unanswered.
    void setWaitMs(int ms) { m_wait.setInterval(ms); }

    Q_INVOKABLE void logIn(const QString &email, const QString &password);
    Q_INVOKABLE void signUp(const QString &email, const QString &password);
    Q_INVOKABLE void resetPassword(const QString &email);
    // Asks the service for the user's list again and lists the local folder.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void logOut();

    // Whether a transfer of `name` would replace a file on the other side.
    Q_INVOKABLE bool inCloud(const QString &name) const;
    Q_INVOKABLE bool onThisDevice(const QString &name) const;
    // `overwrite`: the user agreed to replace the cloud's file of that name.
    Q_INVOKABLE void upload(const QString &name, bool overwrite);
    Q_INVOKABLE void download(const QString &name);
    Q_INVOKABLE void removeFromCloud(const QString &name);
    Q_INVOKABLE void removeLocal(const QString &name);
    // Local profiles that a sync would replace, as far as the cloud list tells.
    Q_INVOKABLE QStringList syncConflicts() const;
    // `replaceExisting`: the user agreed to replace the local profiles of the
    // same names; otherwise every local profile is kept as it is.
    Q_INVOKABLE void sync(bool replaceExisting);

signals:
    void loggedInChanged();
    void busyChanged();
    void cloudFilesChanged();
    void localFilesChanged();
    // A result for the status line.
    void flashed(const QString &text);
    // A message for the message box.
    void remind(const QString &text);

private:
    bool start(const QString &request);
    void finish();
    void flash(const QString &text);
    void outcome(bool ok, const QString &success, const QString &failure);
    void failed(const QString &reason, int kind);
    void setLocalFiles(const QStringList &files);

    CloudProfileClient *m_client;
    QTimer m_wait;
    QString m_request;
    QString m_failure;
    QString m_message;
    QStringList m_localFiles;
    bool m_loggedIn = false;
};
