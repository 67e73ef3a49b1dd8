// Replay and time-lapse pages: a short recording in the list, a refused
// recording, curves with points added and moved, and the settings dialog, at
// every size.
#include "ShotAreas.h"
#include "ShotRig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The whole walk runs once for each size, because recording, refusal and curves are made anew each
// time; a single state shown at several sizes would not cover them.
void motionShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    // Returns a condition to be polled later, not a result. It keeps only the pointer to the
    // title, so pass string literals.
    auto titled = [&](const char *title) {
        return [&ui, title] { return ui.read("pageTitle", "text").toString() == QLatin1String(title); };
    };
    for (const QSize &size : rig.sizes()) {
        rig.resize(size);
        const QString tag = ShotRig::tag(size);
        rig.openPage("menuMotion", "pageTitle");
        rig.expect(UiDriver::waitFor(titled("REPLAY"), 3000), "the replay page");
        rig.expect(UiDriver::waitFor([&] { return rig.settled() && ui.isShown("recordButton"); }, 5000),
                   "the record button");
        ui.click("recordButton");
        // Used twice: to wait for the start, and negated in the shot below to wait for the stop.
        auto recording = [&] { return ui.eval("mainDashboard.pageLoader.item.recording").toBool(); };
        rig.expect(UiDriver::waitFor(recording, 5000), "a recording under way");
        ui.eval("gimbalSession.send_control_command(10, 20, 0)");
        // A few samples in before it stops.
        rig.expect(UiDriver::waitFor([&] { return ui.eval("mainDashboard.pageLoader.item.total").toInt() >= 3; }, 5000),
                   "samples recorded");
        ui.click("recordStopButton");
        // The click on stop is not waited for by itself; this condition holds the picture back
        // until the page has left the recording state.
        rig.shot("motion-replay-recording" + tag, [&] { return titled("REPLAY")() && !recording(); });
        {
            // A recording that asks for a tilt no gimbal reaches is refused.
            const QString folder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
                + QStringLiteral("/user_playback/");
            // Opening for writing truncates, so each size starts from the same file. Its first
            // point has tilt 12 and its second 300, which is the one that causes the refusal.
            QDir().mkpath(folder);
            QFile bad(folder + QStringLiteral("Hillside.xml"));
            if (bad.open(QIODevice::WriteOnly))
                bad.write("<?xml version=\"1.0\"?>\n<OstraPlayback>\n<Sample_Params Interval=\"20\"/>\n"
                          "<Point Index=\"1\" Time=\"0:0:0\" Tilt=\"12\" Roll=\"0\" Pan=\"3\"/>\n"
                          "<Point Index=\"2\" Time=\"0:0:20\" Tilt=\"300\" Roll=\"0\" Pan=\"3\"/>\n</OstraPlayback>\n");
            // Closing flushes the buffered text; the page loads the file by name right after this.
            bad.close();
            ui.eval("motionRecords.load_playback_XML('Hillside')");
            rig.shot("motion-replay-refused" + tag, [&] { return ui.isShown("recordRefusal"); });
        }
        ui.click("toTimelapse");
        // The title alone is not enough: the script below looks up timelapsePath and uses it
        // without a null check.
        rig.expect(UiDriver::waitFor([&] { return titled("TIMELAPSE")() && ui.item("timelapsePath"); }, 5000),
                   "the time-lapse page");
        // The script reads path.w and path.h to place its points, so the page must have its final
        // size first. On a path 1000 wide and 400 high it adds points at 300 and 700, then moves
        // the first to heights 100 and 260 and the second to 240 and 80.
        rig.expect(
            UiDriver::waitFor([&] { return rig.settled() && !ui.eval("_speed_control.running").toBool(); }, 10000),
            "the time-lapse page at rest");
        // Two points added and moved, as a user's right-click and drag would.
        ui.eval("(function () { var p = mainDashboard.pageLoader.item; "
                "var path = null; function find(o) { if (o.objectName === 'timelapsePath') return o; "
                "for (var i = 0; i < o.children.length; ++i) { var r = find(o.children[i]); if (r) return r } return "
                "null } "
                "path = find(p); p.addAt(path.w * 0.3); p.addAt(path.w * 0.7); "
                "p.move(1, 1, path.w * 0.3, path.h * 0.25); p.move(1, 2, path.w * 0.3, path.h * 0.65); "
                "p.move(2, 1, path.w * 0.7, path.h * 0.6); p.move(2, 2, path.w * 0.7, path.h * 0.2); p.press(1) })()");
        rig.shot("motion-timelapse-curves" + tag,
                 [&] { return titled("TIMELAPSE")() && !ui.eval("_speed_control.running").toBool(); });
        ui.click("tlSettings");
        rig.shot("motion-timelapse-settings" + tag, [&] { return ui.isShown("timelapseSettingsDialog"); });
        ui.click("settingsButton_OK");
        rig.expect(UiDriver::waitFor([&] { return !ui.isShown("timelapseSettingsDialog"); }, 3000),
                   "the time-lapse settings to close");
        // Leaves the page, so the next size enters it again from the menu.
        rig.openPage("menuSettings", "screenSettings");
    }
    // Hands the window on at the first size. value(0) gives an invalid size rather than a crash if
    // the list is empty.
    rig.resize(rig.sizes().value(0));
}

// Runs during static initialisation, so the area is registered before main() starts. The null
// pointer stands where other areas pass a function to run beforehand.
const bool motion = ShotAreas::add({"motion", 50, nullptr, &motionShots});

} // namespace
