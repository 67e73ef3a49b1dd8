/*
 * Turns the updater's separate signals into one state machine with a headline, an error text and
 * download progress for a UI to bind to. check() and download() set the new state first and then
 * call the updater, whose signals come back to the handlers connected in the constructor. Handlers
 * that change the state or the progress look at the current state first, so reports that no longer
 * fit are dropped. A single-shot timer limits how long Checking may last, and m_newer together
 * with m_failedInDownload decides whether a download may start and what retry() runs.
 */
#include "update/AppUpdateController.h"

#include "update/appUpdate.h"

#include <QCoreApplication>

AppUpdateController::AppUpdateController(appUpdate *updater, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
{
    m_checkBound.setSingleShot(true);
    m_checkBound.setInterval(30000);
    // The limit covers Checking alone, not a download. The text shows whole seconds by integer
    // division, so 30000 ms reads as 30 s.
    connect(&m_checkBound, &QTimer::timeout, this, [this] {
        if (m_state == Checking)
            fail(QStringLiteral("The update check failed: the update feed did not answer within %1 s.")
                     .arg(m_checkBound.interval() / 1000));
    });

    // The feed's answer comes as the latest-version notice, then (for a newer
    // version) the title: the last one decides.
    connect(updater, &appUpdate::app_is_the_latest, this, [this](const QString &title) {
        // An answer that arrives after the timeout or after cancel() finds another state and is
        // dropped, so it cannot overwrite the result already shown.
        if (m_state != Checking)
            return;
        m_newer = false;
        setState(UpToDate, title);
        m_updater->checkVersion();
    });
    connect(updater, &appUpdate::app_inforNew, this, [this](bool isNew) { m_newer = isNew; });
    connect(updater, &appUpdate::app_title_label, this, [this](const QString &title) {
        // UpToDate has to pass as well: the latest-version notice has already moved the state
        // there when the title of a newer version arrives. When the updater repeats an update it
        // found earlier there is no such notice, and the title comes while still Checking.
        if (m_state != Checking && m_state != UpToDate)
            return;
        setState(m_newer ? Available : UpToDate, title);
        m_updater->checkVersion();
    });
    connect(updater, &appUpdate::app_inforVersion, this, [this](const QString &installed, const QString &latest) {
        // An empty installed version does not erase the one check() read from the application; the
        // latest version is taken as it comes.
        if (!installed.isEmpty())
            m_installed = installed;
        m_latest = latest;
        emit versionsChanged();
    });
    connect(updater, &appUpdate::app_inforChangelog, this, [this](const QString &text) {
        m_changelog = text;
        emit versionsChanged();
    });
    connect(updater, &appUpdate::app_inforUpdatePercent, this, [this](int percent) {
        if (m_state != Downloading)
            return;
        m_progress = qBound(0, percent, 100);
        emit progressChanged();
    });
    connect(updater, &appUpdate::app_inforCalculateSize, this, [this](const QString &text) {
        if (m_state != Downloading)
            return;
        m_sizeText = text;
        emit progressChanged();
    });
    connect(updater, &appUpdate::app_inforCalculateTime, this, [this](const QString &text) {
        if (m_state != Downloading)
            return;
        m_timeText = text;
        emit progressChanged();
    });
    connect(updater, &appUpdate::app_inforFailed, this, &AppUpdateController::fail);
    connect(updater, &appUpdate::app_inforVerifyFailed, this, &AppUpdateController::fail);
    connect(updater, &appUpdate::app_inforDownloaded, this, [this] {
        if (m_state == Downloading)
            setState(Opening, QStringLiteral("Opening the installer..."));
    });
}

QString AppUpdateController::stateName() const
{
    static const char *const names[] = {"idle",        "checking", "uptodate", "available",
                                        "downloading", "opening",  "failed"};
    // The enum value is the index, so the table must keep the order of State: Available is 3 and
    // gives "available". A new state needs its name at the same position.
    return QString::fromLatin1(names[m_state]);
}

bool AppUpdateController::canDownload() const
{
    return m_newer && (m_state == Available || (m_state == Failed && m_failedInDownload));
}

void AppUpdateController::check()
{
    if (m_state == Downloading || m_state == Checking)
        return;
    // The installed version is known without the feed.
    m_installed = QCoreApplication::applicationVersion();
    emit versionsChanged();
    m_failedInDownload = false;
    resetProgress();
    // State and timer come before the call because checkForUpdates() reports an already found
    // update at once, from inside the call. Set afterwards, Checking would overwrite that result
    // and wait for an answer that had already come.
    setState(Checking, QStringLiteral("Waiting check version"));
    m_checkBound.start();
    m_updater->checkForUpdates(false);
}

void AppUpdateController::download()
{
    if (!canDownload())
        return;
    m_failedInDownload = false;
    resetProgress();
    m_sizeText = QStringLiteral("Download");
    setState(Downloading, QStringLiteral("Downloading updates"));
    m_updater->onDownloadButtonClicked();
}

void AppUpdateController::retry()
{
    if (m_state != Failed)
        return;
    if (m_failedInDownload && m_newer)
        download();
    else
        check();
}

void AppUpdateController::cancel()
{
    m_checkBound.stop();
    if (m_state == Downloading) {
        // The updater sends no failure for a cancelled download, so the next state is set here.
        // The newer version is still known, which lets download() run again.
        m_updater->closeDownload();
        resetProgress();
        setState(Available, QStringLiteral("New Version Available!"));
    } else if (m_state == Checking) {
        setState(Idle, QString());
    }
}

void AppUpdateController::fail(const QString &reason)
{
    if (m_state != Checking && m_state != Downloading)
        return;
    // Must be read before setState() replaces m_state; canDownload() and retry() rely on it while
    // the state is Failed.
    m_failedInDownload = m_state == Downloading;
    m_checkBound.stop();
    // A failed download shows no progress it did not make.
    resetProgress();
    setState(Failed,
             m_failedInDownload ? QStringLiteral("The update was not installed")
                                : QStringLiteral("The update check failed"),
             reason);
}

void AppUpdateController::setState(State state, const QString &message, const QString &error)
{
    if (state != Checking)
        m_checkBound.stop();
    m_state = state;
    m_message = message;
    m_error = error;
    emit stateChanged();
}

void AppUpdateController::resetProgress()
{
    m_progress = 0;
    m_sizeText.clear();
    m_timeText.clear();
    emit progressChanged();
}
