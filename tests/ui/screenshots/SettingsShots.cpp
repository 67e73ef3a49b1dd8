// Settings page: every tuning sub-page, a calibration dialog and the
// controls screens, at every size.
#include "ShotAreas.h"
#include "ShotRig.h"

#include <QQuickItem>

namespace {

// Expects the application connected, since each sub-page picture waits for gimbalReady(). For
// every size it opens the settings page afresh, walks the menu entries, then the expert and
// accelerometer sides, the gyro dialog and the controls screens, and at the end hands back the
// first size with no write pending.
void settingsShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    // The page item each menu entry shows.
    const QList<QPair<QString, QString>> pages = {{"STIFFNESS", "settingsStiffness"},
                                                  {"FOLLOW", "settingsFollow"},
                                                  {"IMU", "settingsImu"},
                                                  {"ROTATION", "settingsRotation"},
                                                  {"MOTOR", "settingsMotor"}};
    // The click happens as soon as page() is called, even as an argument of shot() or waitFor();
    // only the returned check is polled. The item name is captured by value because that check
    // outlives the call.
    auto page = [&](const QString &entry, const QString &item) {
        ui.click("settingsMenu_" + entry);
        return [&rig, item] { return rig.shownInFull(item) && rig.gimbalReady(); };
    };
    for (const QSize &size : rig.sizes()) {
        rig.resize(size);
        const QString tag = ShotRig::tag(size);
        rig.openPage("menuSettings", "screenSettings");
        // The page selects its first entry itself a moment after it opens;
        // a click before that would be undone.
        rig.expect(
            UiDriver::waitFor(
                [&] { return ui.item("settingsLoader") && !ui.read("settingsLoader", "source").toString().isEmpty(); },
                5000),
            "the first settings entry");
        // A 1280x720 size gives names such as settings-stiffness-1280x720.
        for (const auto &p : pages)
            rig.shot("settings-" + p.first.toLower() + tag, page(p.first, p.second));

        // The loop above ended on MOTOR, so the entry is clicked again. The page must be in before
        // the switch is looked up: the lookup is made once, and an absent switch would just be
        // skipped, leaving the picture on the other side.
        auto stiffness = page("STIFFNESS", "settingsStiffness");
        rig.expect(UiDriver::waitFor(stiffness, 5000), "the stiffness page");
        if (QQuickItem *sw = ui.item("stiffnessModeSwitch"))
            sw->setProperty("_status", false);
        rig.shot("settings-stiffness-expert" + tag, stiffness);
        auto imu = page("IMU", "settingsImu");
        rig.expect(UiDriver::waitFor(imu, 5000), "the IMU page");
        if (QQuickItem *sw = ui.item("imuModeSwitch"))
            sw->setProperty("_status", false);
        rig.shot("settings-imu-accel" + tag, imu);

        // The doubled backslashes leave a \n for the script engine to turn into a line break; a
        // single one would put a raw line break inside the quoted script string.
        ui.eval("usr_dialog_calib._show('GYRO CALIBRATION', 'GYRO CALIBRATION\\n\\n Please make sure your system "
                "standstill during this process.\\n Press OK to calibrate...', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width, 'gyro')");
        rig.shot("dialog-gyro-calibration" + tag, [&] { return ui.eval("usr_dialog_calib.isOpen").toBool(); });
        // The wait is for visible to go false, so that the dialog does not lie over the controls
        // pictures that follow.
        ui.eval("usr_dialog_calib.close()");
        rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_calib.visible").toBool(); }, 3000),
                   "the gyro calibration to close");

        // CONTROLS: every input screen, loaded straight into the page (no
        // type question on the way, and no default type written meanwhile).
        rig.expect(UiDriver::waitFor(page("CONTROLS", "settingsControls"), 5000), "the controls page");
        ui.eval("gimbalSession.rc_type_change_set(false)");
        const QList<QPair<QString, QString>> screens = {
            {"Sbus", "controlsSbus"},      {"Spektrum", "controlsSpektrum"}, {"Ppm", "controlsPpm"},
            {"LB2", "controlsLB2"},        {"Herelink", "controlsHerelink"}, {"Joystick", "controlsJoystick"},
            {"Mavlink", "controlsMavlink"}};
        // Each name fills the %1 of the file path, so Sbus loads
        // Screen_Settings_Controls_Sbus.qml. Mavlink has to stay last, because the tabs further
        // down belong to that screen and are clicked while it is still loaded.
        for (const auto &c : screens) {
            if (QQuickItem *loader = ui.item("controlsLoader"))
                loader->setProperty("source",
                                    QStringLiteral("qrc:/Screen/General/Screen_Settings_Controls_%1.qml").arg(c.first));
            const QString item = c.second;
            auto shown = [&rig, item] { return rig.shownInFull(item); };
            // A receiver's axis: every control of its function shows.
            if (item == "controlsSbus" || item == "controlsSpektrum" || item == "controlsPpm") {
                // The function button is clicked only if the screen came. If it did not, that is
                // already noted, and the shot below waits once more and reports its own failure.
                if (rig.expect(UiDriver::waitFor(shown, 5000), "the " + c.first + " screen"))
                    ui.click("rcFunction_TILT");
            }
            rig.shot("controls-" + c.first.toLower() + tag, shown);
        }
        const QList<QPair<QString, QString>> tabs = {
            {"MSG_RATE", "mavlinkRates"}, {"BAUDRATE", "mavlinkBaud"}, {"MOUNTING", "mavlinkMounting"}};
        for (const auto &t : tabs) {
            ui.click("mavlinkMenu_" + t.first);
            const QString item = t.second;
            rig.shot("controls-mavlink-" + t.first.toLower() + tag, [&rig, item] { return rig.shownInFull(item); });
        }
    }
    // The next area starts from the first size, whatever size the loop ended on.
    rig.resize(rig.sizes().value(0));
    rig.dismissNotices();
}

// The constant is there for its initialiser, which registers the area before main() runs. 30
// places it after the shell area, which makes the connection.
const bool settings = ShotAreas::add({"settings", 30, nullptr, &settingsShots});

} // namespace
