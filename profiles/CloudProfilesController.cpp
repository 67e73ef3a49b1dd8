/*
 * Turns the cloud screen's actions into calls on the client and the client's answers into texts
 * and property changes. An action checks its input, claims the single request slot with start()
 * and then calls the client; the answer comes back as a signal to a lambda set up in the
 * constructor, which frees the slot with finish() and reports. m_request is both the name of the
 * running request and the busy state. A failed transfer arrives in two steps: failed() keeps the
 * reason in m_failure, and the done signal after it puts that reason into the text through
 * outcome().
 */
#include "profiles/CloudProfilesController.h"

#include "profiles/CloudProfileClient.h"
#include "settings/ServiceConfig.h"

namespace {

using Kind = CloudProfileClient::RequestKind;

const QString kUnreachable = QStringLiteral("Server connecting failed.\nPlease check the Internet connection");

// The user's request a failure of this kind answers.
QString requestOf(int kind)
{
    // The kind arrives as a plain int from the signal. Both list kinds belong to the one "refresh"
    // request, and a kind without a case gives an empty string, which failed() takes as a
    // transfer.
    switch (Kind(kind)) {
    case Kind::Login:
        return QStringLiteral("login");
    case Kind::Register:
        return QStringLiteral("signup");
    case Kind::ResetPassword:
        return QStringLiteral("reset");
    case Kind::UserList:
    case Kind::AllUserList:
        return QStringLiteral("refresh");
    default:
        return QString();
    }
}

} // namespace

CloudProfilesController::CloudProfilesController(CloudProfileClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    // Single shot: start() arms the timer for one request and finish() disarms it, so it fires
    // only for a request that is still unanswered.
    m_wait.setSingleShot(true);
    m_wait.setInterval(kDefaultWaitMs);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        // The slot is freed before the message goes out, so a screen reacting to remind already
        // sees busy as false and can start a new request.
        finish();
        emit remind(kUnreachable);
    });

    connect(client, &CloudProfileClient::loginDone, this, [this](bool ok) {
        // Read before finish(), which clears m_request; afterwards a sign-up could no longer be
        // told from a login. A sign-up can be ended by this signal as well as by registerDone.
        const bool signingUp = m_request == QLatin1String("signup");
        if (m_request == QLatin1String("login") || signingUp)
            finish();
        if (ok) {
            // A second successful login while already logged in emits nothing, as the state did
            // not change.
            if (!m_loggedIn) {
                m_loggedIn = true;
                emit loggedInChanged();
            }
        } else {
            flash(signingUp ? QStringLiteral("Sign up failed...") : QStringLiteral("Login failed..."));
        }
    });
    connect(client, &CloudProfileClient::registerDone, this, [this](bool ok) {
        // The client reports sign-up and password reset through the same signal, so the running
        // request decides which text is shown. It has to be read before finish() clears it.
        const bool reset = m_request == QLatin1String("reset");
        finish();
        if (ok)
            emit remind(reset ? QStringLiteral("Please check email\n to reset your password!")
                              : QStringLiteral("Please check email\n to activate your account!"));
        else
            flash(QStringLiteral("Sign up failed..."));
    });
    connect(client, &CloudProfileClient::reset_email_fail_server, this, [this] {
        finish();
        emit remind(QStringLiteral("Server error.\n Please contact Korvel at ") + ServiceConfig::supportEmail());
    });
    connect(client, &CloudProfileClient::reset_email_fail_not_exist_account, this, [this] {
        finish();
        emit remind(QStringLiteral("Your account is not registered yet.\n Please sign up!"));
    });
    connect(client, &CloudProfileClient::uploadDone, this, [this](bool ok) {
        finish();
        outcome(ok, QStringLiteral("Upload successful..."), QStringLiteral("Upload failed"));
    });
    connect(client, &CloudProfileClient::downloadDone, this, [this](bool ok) {
        finish();
        outcome(ok, QStringLiteral("Download successful..."), QStringLiteral("Download failed"));
    });
    connect(client, &CloudProfileClient::deleteDone, this, [this](bool ok) {
        finish();
        outcome(ok, QStringLiteral("Delete successful..."), QStringLiteral("Delete failed"));
    });
    connect(client, &CloudProfileClient::syncDone, this, [this](bool ok) {
        finish();
        // Names the client left alone because a local profile already had them. They are told only
        // after a successful sync; a failed one goes through outcome() to include its reason.
        const QStringList kept = m_client->lastSyncKept();
        if (ok && !kept.isEmpty())
            flash(QStringLiteral("Sync successful... kept on this device: ") + kept.join(QStringLiteral(", ")));
        else
            outcome(ok, QStringLiteral("Sync successful..."), QStringLiteral("Sync failed"));
    });
    connect(client, &CloudProfileClient::fileListChanged, this, [this] {
        // The list can also change while another request runs. During an upload, for example, the
        // new list is passed on but the upload stays busy until uploadDone.
        if (m_request == QLatin1String("refresh"))
            finish();
        emit cloudFilesChanged();
    });
    connect(client, &CloudProfileClient::local_profiles, this, &CloudProfilesController::setLocalFiles);
    connect(client, &CloudProfileClient::requestFailed, this, &CloudProfilesController::failed);

    // Set directly and not through setLocalFiles(), since nobody can be connected to
    // localFilesChanged while the constructor still runs.
    m_localFiles = client->get_all_files_in_upload_folder();
}

QStringList CloudProfilesController::cloudFiles() const
{
    // A listing ends with the separator, which leaves an empty last part.
    QStringList files = m_client->fileList();
    files.removeAll(QString());
    return files;
}

QString CloudProfilesController::email() const
{
    return m_client->get_email();
}

// Claims the request slot, or returns false and changes nothing when another request holds it.
// Callers test it last in their conditions: had it run before a failed input check, the controller
// would stay busy until the wait bound with no request sent.
bool CloudProfilesController::start(const QString &request)
{
    if (busy())
        return false;
    // All state is set before the caller reaches the client, so an answer finds the request name
    // in place. Clearing m_failure keeps the reason of an earlier transfer out of this one's
    // result.
    m_request = request;
    m_failure.clear();
    m_wait.start();
    emit busyChanged();
    return true;
}

void CloudProfilesController::finish()
{
    m_wait.stop();
    // Safe to call when idle: several handlers call it without knowing whether their request still
    // runs, for example when an answer comes after the timeout. busyChanged then stays silent.
    if (m_request.isEmpty())
        return;
    m_request.clear();
    emit busyChanged();
}

void CloudProfilesController::flash(const QString &text)
{
    m_message = text;
    emit flashed(text);
}

void CloudProfilesController::outcome(bool ok, const QString &success, const QString &failure)
{
    // With the failure text "Upload failed" and the stored reason "disk full" the line reads
    // "Upload failed: disk full"; without a reason it reads "Upload failed...".
    flash(ok ? success
             : (m_failure.isEmpty() ? failure + QStringLiteral("...") : failure + QStringLiteral(": ") + m_failure));
    m_failure.clear();
}

void CloudProfilesController::failed(const QString &reason, int kind)
{
    const QString request = requestOf(kind);
    if (request.isEmpty()) {
        // A transfer: its own outcome follows and tells this reason.
        m_failure = reason;
        return;
    }
    // Requests without an outcome of their own end here, at once: a refused
    // connection is not left to the wait bound.
    const bool answered = m_request == request || (request == QLatin1String("refresh") && m_request.isEmpty());
    if (m_request == request)
        finish();
    if (request == QLatin1String("refresh")) {
        if (answered)
            flash(QStringLiteral("Refresh failed: ") + reason);
        return;
    }
    if (answered)
        emit remind(QStringLiteral("Server connecting failed: %1\nPlease check the Internet connection").arg(reason));
}

void CloudProfilesController::setLocalFiles(const QStringList &files)
{
    m_localFiles = files;
    emit localFilesChanged();
}

void CloudProfilesController::logIn(const QString &email, const QString &password)
{
    // start() stands last, so empty input never takes the slot.
    if (email.isEmpty() || password.isEmpty() || !start(QStringLiteral("login")))
        return;
    m_client->userLogIn(email, password);
}

void CloudProfilesController::signUp(const QString &email, const QString &password)
{
    if (email.isEmpty() || password.isEmpty() || !start(QStringLiteral("signup")))
        return;
    // The password goes first here, the reverse of userLogIn. Both arguments are strings, so
    // swapping them would still compile.
    m_client->userRegister(password, email);
}

void CloudProfilesController::resetPassword(const QString &email)
{
    if (email.isEmpty() || !start(QStringLiteral("reset")))
        return;
    m_client->userResetPWD(email);
}

void CloudProfilesController::refresh()
{
    // The local list is read again even when logged out or busy; only the cloud part needs a login
    // and a free slot.
    setLocalFiles(m_client->get_all_files_in_upload_folder());
    if (m_loggedIn && start(QStringLiteral("refresh")))
        m_client->userAllProfiles();
}

void CloudProfilesController::logOut()
{
    m_client->logOut();
    // Logging out does not go through start(), so it works while a request runs and gives up
    // waiting for that request.
    finish();
    if (m_loggedIn) {
        m_loggedIn = false;
        emit loggedInChanged();
    }
    flash(QStringLiteral("Logged out..."));
}

bool CloudProfilesController::inCloud(const QString &name) const
{
    return cloudFiles().contains(name);
}

bool CloudProfilesController::onThisDevice(const QString &name) const
{
    return m_localFiles.contains(name);
}

void CloudProfilesController::upload(const QString &name, bool overwrite)
{
    if (!m_loggedIn || name.isEmpty() || !start(QStringLiteral("upload")))
        return;
    if (overwrite)
        m_client->userUploadFile_Overwrite(name);
    else
        m_client->userUploadFile(name);
}

void CloudProfilesController::download(const QString &name)
{
    if (!m_loggedIn || name.isEmpty() || !start(QStringLiteral("download")))
        return;
    m_client->userDownloadFile(name);
}

void CloudProfilesController::removeFromCloud(const QString &name)
{
    if (!m_loggedIn || name.isEmpty() || !start(QStringLiteral("delete")))
        return;
    m_client->userDeleteFile(name);
}

void CloudProfilesController::removeLocal(const QString &name)
{
    // Not a request: it needs neither a login nor the slot. m_localFiles is not touched here; it
    // follows with the client's local_profiles signal or the next refresh().
    m_client->local_delete_file(name);
}

QStringList CloudProfilesController::syncConflicts() const
{
    // Exact, case-sensitive name matches in the order of the cloud list: cloud files a, b, c and
    // local files c, b give b, c.
    QStringList both;
    for (const QString &name : cloudFiles()) {
        if (m_localFiles.contains(name))
            both.append(name);
    }
    return both;
}

void CloudProfilesController::sync(bool replaceExisting)
{
    if (!m_loggedIn || !start(QStringLiteral("sync")))
        return;
    m_client->userDownloadAllFile(replaceExisting);
}
