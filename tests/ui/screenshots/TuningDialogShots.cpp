// Tuning and calibration dialogs of the settings page, in the states a user
// meets them in against the virtual gimbal (the six-position calibration on
// its way and failed, the auto-tune run and its results), the pass phrase and
// restart questions, the follow pan and accelerometer tuning screens, at
// every size.
#include "ShotAreas.h"
#include "ShotRig.h"
#include "sim/GimbalSimulator.h"

#include <QQuickItem>

namespace {

// Runs each dialog in turn over the page left open by the step before, at every size. The dialogs
// are opened by script rather than through their buttons, and each is closed before the next one,
// since a leftover would lie over the following picture.
void tuningDialogShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    GimbalSimulator &sim = rig.sim();
    // Returns a check, not a result, so it can be handed to shot() or waitFor(). For
    // usr_dialog_password it evaluates usr_dialog_password.isOpen &&
    // usr_dialog_password.panel.scale === 1. Only the pointer to the name is captured, so callers
    // must pass string literals or other text that outlives the check.
    auto open = [&](const char *dialog) {
        return [&ui, dialog] {
            return ui.eval(QStringLiteral("%1.isOpen && %1.panel.scale === 1").arg(QLatin1String(dialog))).toBool();
        };
    };
    // Waits up to 3 seconds for the dialog to be gone from view. One that stays is recorded, and
    // the run goes on.
    auto closeDialog = [&](const char *dialog) {
        ui.eval(QStringLiteral("%1.close()").arg(QLatin1String(dialog)));
        rig.expect(
            UiDriver::waitFor(
                [&] { return !ui.eval(QStringLiteral("%1.visible").arg(QLatin1String(dialog))).toBool(); }, 3000),
            QStringLiteral("%1 to close").arg(QLatin1String(dialog)));
    };
    // Looks only at the dialog's flowState. It does not ask whether the dialog is open, so a
    // picture that needs both combines it with open().
    auto flow = [&](const char *dialog, const QString &state) {
        return [&ui, dialog, state] {
            return ui.eval(QStringLiteral("%1.flowState").arg(QLatin1String(dialog))).toString() == state;
        };
    };
    // Unlike the two helpers above, this clicks and waits at once and returns whether the page
    // came. A caller may ignore the result, because a failure is already recorded.
    auto entry = [&](const QString &header, const QString &item) {
        ui.click("settingsMenu_" + header);
        return rig.expect(UiDriver::waitFor([&] { return rig.shownInFull(item) && rig.gimbalReady(); }, 10000),
                          "the " + header + " page");
    };

    for (const QSize &size : rig.sizes()) {
        rig.resize(size);
        const QString tag = ShotRig::tag(size);
        rig.openPage("menuSettings", "screenSettings");
        // The click in entry() must wait for the page to pick its own first entry, as in
        // settingsShots().
        rig.expect(
            UiDriver::waitFor(
                [&] { return ui.item("settingsLoader") && !ui.read("settingsLoader", "source").toString().isEmpty(); },
                5000),
            "the first settings entry");

        // FOLLOW, pan side.
        if (entry("FOLLOW", "settingsFollow")) {
            // Looked up only after entry() has found the page in full, as the switch is part of
            // it.
            if (QQuickItem *sw = ui.item("followAxisSwitch"))
                sw->setProperty("_status", false);
            rig.shot("settings-follow-pan" + tag, [&] { return rig.shownInFull("settingsFollow"); });
        }

        // Six-position calibration: the gimbal fails on side 3 this time.
        entry("IMU", "settingsImu");
        // Starts from a copy of the plan in force, so other faults that are set stay as they are
        // and only this one field changes.
        FaultPlan plan = sim.config().faults;
        plan.failSixPositionSide = 3;
        // Set before the calibration starts, so the fault is in force when side 3 is reached.
        sim.setFaultPlan(plan);
        ui.eval("usr_dialog_manual_accel._show('ACCEL 6-POSITION CALIBRATION', 'Place the gimbal on each of its six "
                "sides as it asks, holding it still on each.\\n Press OK to start...')");
        rig.expect(UiDriver::waitFor(open("usr_dialog_manual_accel"), 5000), "the six-position calibration");
        // Answers the dialog's question as its OK button would, which starts the run.
        ui.eval("usr_dialog_manual_accel._event('ok')");
        // The flow moves on by itself, so the picture of side 3 has to be asked for first; once
        // the run has failed there, only the second picture can still be taken.
        rig.shot("dialog-six-position-side3" + tag,
                 [&] { return ui.eval("usr_dialog_manual_accel._flow.side").toInt() == 3; });
        rig.shot("dialog-six-position-failed" + tag, flow("usr_dialog_manual_accel", "failed"));
        closeDialog("usr_dialog_manual_accel");
        // Takes the fault out again, so later dialogs and areas meet a gimbal without it. The next
        // size puts it back for its own run.
        plan.failSixPositionSide = 0;
        sim.setFaultPlan(plan);

        // Accelerometer tuning: its question, then its screen.
        ui.click("imuMenu_ACCEL_TUNING");
        rig.shot("dialog-accel-tuning-question" + tag, open("usr_dialog_selected_accel_tuning"));
        // Closes the question and sends the answer itself, in one script, instead of clicking a
        // button.
        ui.eval("usr_dialog_selected_accel_tuning.close(); usr_dialog_selected_accel_tuning.answered(true)");
        // The screen can be up while the question is still fading, so the question must also be
        // out of view.
        rig.shot("settings-imu-accel-tuning" + tag, [&] {
            return ui.isShown("accelTuningLoader") && !ui.eval("usr_dialog_selected_accel_tuning.visible").toBool();
        });
        // Leaves the tuning screen again, so the auto-tune question is pictured over the
        // calibration side. Either the gyro or the accelerometer item will do, as the page may be
        // on either.
        if (QQuickItem *imu = ui.item("settingsImu"))
            imu->setProperty("_tuningShown", false);
        rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("imuGyro") || rig.shownInFull("imuAccel"); }, 5000),
                   "the IMU calibration side");

        // Auto-tune: the question, the run, the results.
        // Over the IMU page: the STIFFNESS entry's own AUTO TUNE button is
        // offered only to some models.
        ui.eval("usr_dialog_autotune._show_autotune()");
        // Both helpers return checks, hence the second pair of brackets that runs them. Being open
        // is not enough, since the same dialog also shows the run and the results.
        rig.shot("dialog-autotune-confirm" + tag,
                 [&] { return open("usr_dialog_autotune")() && flow("usr_dialog_autotune", "confirm")(); });
        ui.eval("usr_dialog_autotune._choose('OK')");
        // Nothing is pressed between this picture and the next: the run goes from processing to
        // done on its own.
        rig.shot("dialog-autotune-running" + tag, flow("usr_dialog_autotune", "processing"));
        // Allows 40 seconds instead of the usual 30, as the wait lasts until the run has finished.
        // The nullptr stands for the main window.
        rig.shot("dialog-autotune-results" + tag, flow("usr_dialog_autotune", "done"), nullptr, 40000);
        closeDialog("usr_dialog_autotune");

        // Motor calibration and home search questions.
        entry("MOTOR", "settingsMotor");
        // From here to the end of the loop the dialogs are only shown and closed. No answer is
        // sent, so neither the calibration nor the home search is started from here.
        ui.eval("usr_dialog_motor_calib._show('CALIB MOTOR', 'Do you want to do motor calibration?\\nPress OK to "
                "accept...', layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)");
        rig.shot("dialog-motor-calibration" + tag, open("usr_dialog_motor_calib"));
        closeDialog("usr_dialog_motor_calib");
        ui.eval("usr_dialog_calib_searchhome._show('SEARCH HOME', 'SEARCH HOME\\n\\n Please select a new search home "
                "position. \\n Press OK to start search home...', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width)");
        rig.shot("dialog-search-home" + tag, open("usr_dialog_calib_searchhome"));
        closeDialog("usr_dialog_calib_searchhome");

        // The restart questions of the port and mounting changes, and the change notice.
        ui.eval("usr_dialog_changbaudrate._show('CHANGE BAUDRATE', 'CHANGE BAUDRATE \\n\\n System will reboot and "
                "update the new baudrate value. \\n Press OK to system reboot ... ', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width, 'reboot_baudrate', 'COM2', 115200)");
        // The port name and rate in the call above are sample arguments for the question. It is
        // closed unanswered, so the connection the next dialogs depend on is not restarted.
        rig.shot("dialog-change-baudrate" + tag, open("usr_dialog_changbaudrate"));
        closeDialog("usr_dialog_changbaudrate");
        ui.eval("usr_dialog_changmounting._show('CHANGE REBOOT', 'CHANGE REBOOT \\n\\n System will reconnect after "
                "reboot. \\n Press OK to change reboot ... ', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width, 'reboot_compid', 154)");
        rig.shot("dialog-change-mounting" + tag, open("usr_dialog_changmounting"));
        closeDialog("usr_dialog_changmounting");
        ui.eval("usr_dialog_change.show_dialog('CHANGE BAUD RATE', 'CHANGE BAUDRATE \\n\\n Change baudrate success, "
                "press REBOOT to apply \\n\\n new baudrate ... ', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width, 'ChangeBaudrate')");
        rig.shot("dialog-change-notice" + tag, open("usr_dialog_change"));
        closeDialog("usr_dialog_change");

        // The pass phrase before the accelerometer offsets open.
        ui.eval("usr_dialog_password._show('ENABLE ADVANCE', layoutInfor._dialog_password_height * 0.7, "
                "layoutInfor._dialog_password_width, 'imu_accel_advance')");
        // Pictured with the field as it opens; no phrase is entered, and the page behind it stays
        // as it was.
        rig.shot("dialog-pass-phrase" + tag, open("usr_dialog_password"));
        closeDialog("usr_dialog_password");
    }
    // The next area begins at the first size again.
    rig.resize(rig.sizes().value(0));
}

// 31 puts this directly after the settings area (30) and before the dashboard (40), which waits
// for pending writes when it starts.
const bool tuningDialogs = ShotAreas::add({"tuning-dialogs", 31, nullptr, &tuningDialogShots});

} // namespace
