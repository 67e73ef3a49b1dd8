/*
 * Drives a gimbal firmware upgrade as a state machine fed by signals from the flasher, the
 * bootloader entry, the serial link and the session. start() goes straight to the bootloader when
 * a port is open and otherwise searches until a heartbeat arrives. After that the flasher's
 * signals move the state through erasing, writing and verifying to restart(), and the next
 * heartbeat completes the run. Handlers test the current state first, so late signals are ignored.
 * Timers bound the search, each wait for the bootloader and the wait after the restart.
 */
#include "firmware/UpgradeController.h"

#include "core/FileUrl.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "session/Gimbal.h"
#include "session/GimbalSession.h"

#include <QFileInfo>

namespace {

QString seconds(int ms)
{
    // Whole seconds get no decimal: 30000 gives "30", 2500 gives "2.5".
    return QString::number(ms / 1000.0, 'f', ms % 1000 ? 1 : 0);
}

} // namespace

UpgradeController::UpgradeController(BootloaderFlasher *flasher, SerialLink *serial, GimbalSession *session,
                                     QObject *parent)
    : QObject(parent)
    , m_flasher(flasher)
    , m_serial(serial)
    , m_session(session)
    , m_entry(flasher, serial)
{
    m_searchWatch.setSingleShot(true);
    m_syncWatch.setSingleShot(true);
    m_syncWatch.setInterval(10000);
    m_heartbeatWatch.setSingleShot(true);
    m_heartbeatWatch.setInterval(20000);
    connect(&m_searchWatch, &QTimer::timeout, this, [this] {
        if (m_state == Searching)
            fail(QStringLiteral("No gimbal answered on a serial port within %1 s. Check its cable and power, "
                                "then press UPGRADE again.")
                     .arg(seconds(m_searchTimeoutMs)));
    });
    connect(&m_syncWatch, &QTimer::timeout, this, &UpgradeController::onSyncWatch);
    connect(&m_heartbeatWatch, &QTimer::timeout, this, [this] {
        if (m_state == Restarting)
            fail(QStringLiteral("Upgrade written, but the gimbal did not answer after the restart. Check its power "
                                "and cable, then reconnect."));
    });

    connect(m_session, &GimbalSession::heartbeatChanged, this, &UpgradeController::onHeartbeat);
    connect(&m_entry, &BootloaderEntry::synchronising, this, [this] {
        // The answer timer starts only here, so the time spent on the reset lines does not count
        // against the bootloader.
        if (m_state != Entering)
            return;
        setState(Syncing, QStringLiteral("Connecting to device..."));
        m_syncWatch.start();
    });
    connect(&m_entry, &BootloaderEntry::portClosed, this, [this] {
        // From Erasing on, a closed port is not handled here; the flasher's own failure signal
        // ends the run then.
        if (m_state == Entering || m_state == Syncing)
            fail(QStringLiteral("%1 closed before the bootloader answered. Plug the gimbal in again and press "
                                "UPGRADE.")
                     .arg(m_serial->currentPortName()));
    });
    connect(m_serial, &SerialLink::auto_connect_failed, this, [this] {
        // Nothing answered yet (the gimbal is still being plugged in): look again
        // until the search's own bound.
        if (m_state == Searching && !m_serial->get_serial_status())
            QTimer::singleShot(0, this, [this] {
                // The retry runs from the event loop, after the link has finished emitting its
                // signal. By then the run may have been cancelled or a port opened, so everything
                // is tested again.
                if (m_state == Searching && !m_serial->isAutoConnectRunning() && !m_serial->get_serial_status())
                    m_serial->start_auto_connect();
            });
    });

    connect(m_flasher, &BootloaderFlasher::sig_ReleaseNoteZip, this,
            [this](const QString &text) { m_releaseNote = text; });
    connect(m_flasher, &BootloaderFlasher::sig_ProfileXml, this, [this](const QString &name, const QString &path) {
        m_profileName = name;
        m_profilePath = path;
    });
    connect(m_flasher, &BootloaderFlasher::error_info_command, this, [this] {
        // While Syncing, this signal counts as the bootloader's answer. The timer has to stop
        // here, or it would stay armed during the erase.
        if (m_state != Syncing)
            return;
        m_syncWatch.stop();
        setState(Erasing, QStringLiteral("Erasing memory..."));
    });
    connect(m_flasher, &BootloaderFlasher::erase_memory_changed, this, [this] {
        if (m_state == Erasing)
            setState(Writing, QStringLiteral("Upgrading firmware..."));
    });
    // Writing and verifying report separately but share one setter, so each handler passes the
    // other bar's current value along.
    connect(m_flasher, &BootloaderFlasher::progressBarChanged, this, [this](int p) {
        if (busy())
            setProgress(p, m_verifyProgress);
    });
    connect(m_flasher, &BootloaderFlasher::verifying, this, [this] {
        if (busy())
            setState(Verifying, QStringLiteral("Verifying firmware..."));
    });
    connect(m_flasher, &BootloaderFlasher::verifyProgressChanged, this, [this](int p) {
        if (busy())
            setProgress(m_progress, p);
    });
    connect(m_flasher, &BootloaderFlasher::finishUpgrading, this, [this] {
        if (busy())
            restart();
    });
    connect(m_flasher, &BootloaderFlasher::sig_flashFailed, this, [this](const QString &reason) {
        if (busy())
            fail(QStringLiteral("Upgrade failed: ") + reason);
    });
    connect(m_flasher, &BootloaderFlasher::sig_firmwareRefused, this, [this](const QString &reason) {
        // Refused before anything was erased (a file changed on disk since it was chosen).
        if (!busy())
            return;
        // This does not go through fail(): the state becomes Refused, which canStart() rejects, so
        // the user has to choose a file again instead of repeating the run.
        stopWatches();
        setState(Refused, QStringLiteral("Cannot upgrade: ") + reason);
        emit finished(false);
    });
}

QString UpgradeController::stateName() const
{
    switch (m_state) {
    case Idle:
        return QStringLiteral("idle");
    case Refused:
        return QStringLiteral("refused");
    case Ready:
        return QStringLiteral("ready");
    case Searching:
        return QStringLiteral("searching");
    case Entering:
        return QStringLiteral("entering");
    case Syncing:
        return QStringLiteral("syncing");
    case Erasing:
        return QStringLiteral("erasing");
    case Writing:
        return QStringLiteral("writing");
    case Verifying:
        return QStringLiteral("verifying");
    case Restarting:
        return QStringLiteral("restarting");
    case Done:
        return QStringLiteral("done");
    case Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

bool UpgradeController::busy() const
{
    // Relies on the order of the enum: a new running state has to stand between Searching and
    // Restarting, and an idle one outside them.
    return m_state >= Searching && m_state <= Restarting;
}

bool UpgradeController::canStart() const
{
    return !m_fileKind.isEmpty() && (m_state == Ready || m_state == Done || m_state == Failed);
}

void UpgradeController::setState(State state, const QString &message)
{
    // Entering and Syncing show the same text, so the state has to be compared too for that step
    // to be announced.
    if (m_state == state && m_message == message)
        return;
    m_state = state;
    m_message = message;
    emit stateChanged();
}

void UpgradeController::setProgress(int write, int verify)
{
    if (m_progress == write && m_verifyProgress == verify)
        return;
    m_progress = write;
    m_verifyProgress = verify;
    emit progressChanged();
}

bool UpgradeController::choose(const QString &file)
{
    if (busy())
        return false;
    const QString path = fileUrlToLocalPath(file);
    const QString kind = fileExtension(path);
    if (kind != QLatin1String("hex") && kind != QLatin1String("zip"))
        return false;
    // The release note and the profile arrive through flasher signals, so the old values are
    // cleared before browse_file(); clearing them afterwards would wipe what came in during the
    // call.
    m_releaseNote.clear();
    m_profileName.clear();
    m_profilePath.clear();
    m_fileKind.clear();
    m_filePath = path;
    setProgress(0, 0);
    m_flasher->browse_file(file);
    const QString refusal = m_flasher->selectionRefusal();
    // The kind is set only for an accepted image. A refused one leaves it empty, which also keeps
    // canStart() false.
    if (refusal.isEmpty())
        m_fileKind = kind;
    emit selectionChanged();
    if (refusal.isEmpty())
        setState(Ready, QStringLiteral("Press UPGRADE button to continue"));
    else
        setState(Refused, QStringLiteral("Cannot upgrade: ") + refusal);
    return true;
}

void UpgradeController::start()
{
    if (!canStart())
        return;
    // Each press of UPGRADE gets the full number of attempts again.
    m_attempt = 0;
    setProgress(0, 0);
    Gimbal *gimbal = m_session->gimbal();
    // Without a live connection, the last known system id stands in for the model. If a search
    // follows, onHeartbeat() replaces it with the model code of the gimbal found.
    m_modelCode = gimbal->connected() ? gimbal->modelCode() : gimbal->lastSystemId();
    if (m_serial->get_serial_status())
        enterBootloader();
    else
        search();
}

// A cancelled run emits no finished(), so listeners learn of it from stateChanged.
void UpgradeController::cancel()
{
    if (!busy())
        return;
    stopWatches();
    m_flasher->request_stop_flash(false);
    setState(m_fileKind.isEmpty() ? Idle : Ready, QString());
}

// Stops the bootloader entry along with the timers, so that nothing from the old run keeps working
// into the next state.
void UpgradeController::stopWatches()
{
    m_searchWatch.stop();
    m_syncWatch.stop();
    m_heartbeatWatch.stop();
    m_entry.stop();
}

void UpgradeController::fail(const QString &reason)
{
    // The port settings are not restored here; the next start() sets the ones it needs.
    stopWatches();
    m_flasher->request_stop_flash(false);
    setState(Failed, reason);
    emit finished(false);
}

void UpgradeController::search()
{
    // The device went away (re-plugged, restarted): find the gimbal by its
    // heartbeat, on the same device or a new one, with the normal settings.
    setState(Searching, QStringLiteral("Looking for the gimbal on the serial ports..."));
    // A heartbeat can be recognised only on the normal settings, and an earlier run may have left
    // the port on the bootloader's.
    m_serial->change_parity_4_normal();
    m_session->requestSendHeartbeat(true);
    if (!m_serial->isAutoConnectRunning())
        m_serial->start_auto_connect();
    // Set once per search. The retries after a failed auto-connect do not restart it, so they all
    // share the one limit, 30 s by default.
    m_searchWatch.start(m_searchTimeoutMs);
}

void UpgradeController::onHeartbeat(bool alive)
{
    if (!alive)
        return;
    // The port has to be open as well, because a heartbeat alone does not show that the serial
    // link, which the flash needs, is there.
    if (m_state == Searching && m_serial->get_serial_status()) {
        m_searchWatch.stop();
        m_modelCode = m_session->gimbal()->modelCode();
        enterBootloader();
    } else if (m_state == Restarting) {
        // The first heartbeat after the restart completes the run, so the timer must not fire
        // later.
        m_heartbeatWatch.stop();
        // The bars keep what was written and verified.
        setState(Done, QStringLiteral("Upgraded successfully"));
        m_session->requestAllParams_mav2();
        emit finished(true);
    }
}

void UpgradeController::enterBootloader()
{
    // Heartbeats are MAVLink traffic and have to stop before the port is switched to talk to the
    // bootloader.
    m_session->requestSendHeartbeat(false);
    m_serial->change_parity_4_upgrade();
    // An open port is not enough: it could still be on the normal settings, where the bootloader
    // would not be understood.
    if (!m_serial->get_serial_status() || !m_serial->isUpgradeMode()) {
        // Read before the port is switched back, since that may open it again and replace the
        // reason.
        const QString why = m_serial->openFailure();
        m_serial->change_parity_4_normal();
        fail(QStringLiteral("Cannot open %1 with the bootloader's settings%2")
                 .arg(m_serial->currentPortName(), why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return;
    }
    syncAttempt();
}

void UpgradeController::syncAttempt()
{
    // Counted before the attempt begins. With the default of 3, timeouts at counts 1 and 2 try
    // again, and the one at 3 fails the run.
    ++m_attempt;
    setState(Entering, QStringLiteral("Connecting to device..."));
    m_entry.start(BootloaderFlasher::needsLinesEachAttempt(m_modelCode));
}

void UpgradeController::onSyncWatch()
{
    if (m_state != Syncing)
        return;
    // Both the entry and the flasher are stopped before another attempt, so that two attempts do
    // not overlap on the same port.
    m_entry.stop();
    m_flasher->request_stop_flash(false);
    if (m_attempt < m_syncAttempts) {
        syncAttempt();
        return;
    }
    fail(QStringLiteral("The gimbal's bootloader did not answer after %1 attempts. Unplug the SBUS / SPEKTRUM / "
                        "PPM cable and press UPGRADE to try again.")
             .arg(m_syncAttempts));
}

void UpgradeController::restart()
{
    stopWatches();
    // Set before heartbeats are requested: onHeartbeat() takes one as success only in this state.
    setState(Restarting, QStringLiteral("Restarting gimbal..."));
    m_session->resetParamLength();
    m_session->flag_upgradeFirmwareOn();
    // The order differs between the branches. The reset lines are driven before the settings
    // change, while the custom heartbeat needs the normal settings in place before it is sent.
    if (m_serial->resetsGimbalOnUpgrade()) {
        m_serial->reset_after_upgrade();
        m_serial->change_parity_4_normal();
    } else {
        // No restart by the lines: one custom heartbeat, on the normal settings.
        m_serial->change_parity_4_normal();
        m_session->sendHeartBeat_custom(0);
    }
    m_session->requestSendHeartbeat(true);
    m_session->requestHeartbeatStream();
    // Started last, so the wait, 20 s by default, begins once the restart has been triggered and
    // heartbeats requested.
    m_heartbeatWatch.start();
}
