/*
 * Runs the camera module upgrade as a state machine on top of the module updater. choose() has the
 * image checked and leads to Ready or Refused; start() checks the link and the module, puts the
 * port back on its normal settings and hands over to the updater. From then on the updater's
 * signals drive the progress and the outcome, and they count only while busy() holds. Failures of
 * a run pass through fail(), which sets the state before it emits finished(false).
 */
#include "firmware/ModuleUpgradeController.h"

#include "core/FileUrl.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"

ModuleUpgradeController::ModuleUpgradeController(ModuleFirmwareUpdater *updater, SerialLink *serial,
                                                 GimbalSession *session, QObject *parent)
    : QObject(parent)
    , m_updater(updater)
    , m_serial(serial)
    , m_session(session)
{
    connect(m_updater, &ModuleFirmwareUpdater::sig_binaryFw_CamState, this, [this](bool present) {
        if (m_modulePresent == present)
            return;
        m_modulePresent = present;
        emit modulePresentChanged();
    });
    connect(m_updater, &ModuleFirmwareUpdater::sig_binaryFw_percent, this, [this](int percent) {
        // A percentage that arrives after the run has ended must not move the bar that goes with
        // the outcome.
        if (busy())
            setProgress(percent);
    });
    connect(m_updater, &ModuleFirmwareUpdater::sig_binaryFw_Success, this, [this] {
        if (!busy())
            return;
        // The bar is filled before the state changes, so whoever reacts to Done already reads 100.
        setProgress(100);
        setState(Done, QStringLiteral("Camera module upgraded successfully"));
        emit finished(true);
    });
    connect(m_updater, &ModuleFirmwareUpdater::sig_binaryFw_error, this, &ModuleUpgradeController::onError);
}

QString ModuleUpgradeController::stateName() const
{
    switch (m_state) {
    case Idle:
        return QStringLiteral("idle");
    case Refused:
        return QStringLiteral("refused");
    case Ready:
        return QStringLiteral("ready");
    case Upgrading:
        return QStringLiteral("upgrading");
    case Done:
        return QStringLiteral("done");
    case Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

bool ModuleUpgradeController::canStart() const
{
    // Failed and Done count too, so a run can be repeated without dismiss(). Refused does not:
    // another choose() has to succeed first.
    return m_fileOk && (m_state == Ready || m_state == Failed || m_state == Done);
}

void ModuleUpgradeController::setState(State state, const QString &message)
{
    // The message is compared as well, so a second failure with another reason is still announced.
    // The same failure twice in a row emits no stateChanged, but fail() still emits finished.
    if (m_state == state && m_message == message)
        return;
    m_state = state;
    m_message = message;
    emit stateChanged();
}

void ModuleUpgradeController::setProgress(int percent)
{
    percent = qBound(0, percent, 100);
    if (m_progress == percent)
        return;
    m_progress = percent;
    emit progressChanged();
}

bool ModuleUpgradeController::choose(const QString &file)
{
    // A running transfer keeps its file. The caller gets the same false as for a file of another
    // type.
    if (busy())
        return false;
    const QString path = fileUrlToLocalPath(file);
    if (fileExtension(path) != QLatin1String("bin"))
        return false;
    m_filePath = path;
    setProgress(0);
    // The updater gets the string as it was passed in, not the converted path. Its verdict is
    // stored before selectionChanged goes out, while the state changes only after that signal.
    m_fileOk = m_updater->check_browse_file(file);
    emit selectionChanged();
    if (m_fileOk)
        setState(Ready, QStringLiteral("Press CAM UPGRADE button to continue"));
    else
        setState(Refused,
                 QStringLiteral("Cannot upgrade the camera module: ") + m_updater->selectedFile().errorString());
    return true;
}

void ModuleUpgradeController::fail(const QString &reason)
{
    setState(Failed, reason);
    emit finished(false);
}

void ModuleUpgradeController::start()
{
    // Covers a second press during a run as well, since Upgrading is not a state canStart()
    // accepts.
    if (!canStart())
        return;
    setProgress(0);
    // The module's answers come back on the serial link only.
    if (!m_serial->get_serial_status()) {
        fail(QStringLiteral("The camera module is reached through the gimbal's USB serial link. Connect the "
                            "gimbal by USB, then press CAM UPGRADE again."));
        return;
    }
    // Checked before the state becomes Upgrading and before the gimbal is reset, so a missing
    // module costs no restart.
    if (!m_updater->isHeartbeatSeen()) {
        fail(QStringLiteral("No camera module answers on the gimbal. Check that it is attached, then press CAM "
                            "UPGRADE again."));
        return;
    }
    // The updater's signals are dropped unless busy() holds, so this state has to be set before
    // the transfer starts.
    setState(Upgrading, QStringLiteral("Upgrading camera module..."));
    // The gimbal restarts (out of a bootloader an earlier flash may have left
    // it in), and the port goes back from the upgrade page's bootloader
    // settings to MAVLink's: the module speaks through the gimbal. The port
    // stays the one the gimbal answers on; opening it again while it is open
    // would only report the link as lost.
    m_serial->reset_after_upgrade();
    m_serial->change_parity_4_normal();
    m_session->requestSendHeartbeat(true);
    // Asked again because the port may have been lost in the reset or the change of settings since
    // the first check.
    if (!m_serial->get_serial_status()) {
        fail(QStringLiteral("Cannot reopen %1 for the camera upgrade%2")
                 .arg(m_serial->currentPortName(),
                      m_serial->openFailure().isEmpty() ? QString() : QStringLiteral(": ") + m_serial->openFailure()));
        return;
    }
    m_updater->binary_upgrade_start();
    // An error signalled during the call above has already gone through onError() and ended the
    // run. Testing busy() first keeps that reason and avoids a second finished(false).
    if (busy() && !m_updater->isTransferRunning())
        fail(QStringLiteral("The camera upgrade could not start. Press CAM UPGRADE again."));
}

void ModuleUpgradeController::onError(int code)
{
    // Code 0 is not treated as an error, and an error outside a run changes nothing.
    if (!busy() || code == 0)
        return;
    switch (code) {
    case ModuleFirmwareUpdater::ErrorNoFile:
        fail(QStringLiteral("No readable camera firmware file is selected. Choose the file again."));
        return;
    // The position is added only once something was transferred: at 40 the text says "at 40 %", at
    // 0 it is left out.
    case ModuleFirmwareUpdater::ErrorNegativeAnswer:
        fail(QStringLiteral("The camera module refused the image%1. Check that the file is the module's "
                            "firmware, then press CAM UPGRADE to try again.")
                 .arg(m_progress > 0 ? QStringLiteral(" at %1 %").arg(m_progress) : QString()));
        return;
    // The timeout is in milliseconds and gets a decimal only when it is not a whole number of
    // seconds: 5000 reads "5", 2500 reads "2.5".
    case ModuleFirmwareUpdater::ErrorNoProgress:
        fail(QStringLiteral("The camera module stopped answering at %1 % (nothing for %2 s). Check the gimbal's "
                            "cable and the module, then press CAM UPGRADE to try again.")
                 .arg(m_progress)
                 .arg(m_updater->noProgressTimeout() / 1000.0, 0, 'f', m_updater->noProgressTimeout() % 1000 ? 1 : 0));
        return;
    default:
        fail(QStringLiteral("The camera upgrade failed (code %1). Press CAM UPGRADE to try again.").arg(code));
        return;
    }
}

void ModuleUpgradeController::dismiss()
{
    // Without this check, a call during a transfer would put the state back to Ready while the
    // updater is still sending.
    if (!hasOutcome())
        return;
    setProgress(0);
    if (m_fileOk)
        setState(Ready, QStringLiteral("Press CAM UPGRADE button to continue"));
    else
        setState(Idle, QString());
}

void ModuleUpgradeController::refreshPresence()
{
    m_updater->getState_heartbeat();
}
