// Runs the application against the in-process virtual gimbal and saves
// pictures of the splash, the device screen, the dashboard and an open
// dialog into the folder given as the first argument. Not a test: a person
// looks at the pictures (tools/screenshots.sh runs it under Xvfb).
#include "app/Startup.h"
#include "links/v_serialport.h"
#include "sim/GimbalSimulator.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

// ---- Settings page: every tuning sub-page and a calibration dialog, at the
// default and at the smallest window size.
static void tuningShots(UiDriver &ui, const std::function<void(const QString &)> &shot)
{
    // Each picture is taken once per size, and the two sizes give two sets of files with different
    // tags, so the second round does not overwrite the first.
    const QList<QSize> sizes = {QSize(1000, 750), QSize(720, 540)};
    for (const QSize &size : sizes) {
        ui.window()->resize(size);
        // The condition is never true, so this wait runs its full 500 ms and serves as a pause for
        // the layout to settle after the resize. The same form is used for plain pauses throughout
        // the file.
        UiDriver::waitFor([] { return false; }, 500);
        // For the first size the tag is "-1000x750", which turns "settings-imu" into
        // "settings-imu-1000x750".
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ui.click("menuSettings");
        const QStringList pages = {"STIFFNESS", "FOLLOW", "IMU", "ROTATION", "MOTOR"};
        // One string serves twice: "FOLLOW" picks the menu entry settingsMenu_FOLLOW and, in lower
        // case, names the picture settings-follow. An entry added to the list must therefore match
        // the object name in the interface exactly.
        for (const QString &p : pages) {
            ui.click("settingsMenu_" + p);
            shot("settings-" + p.toLower() + tag);
        }
        ui.click("settingsMenu_STIFFNESS");
        // The switch's _status property is set directly instead of clicking the switch, so the
        // result does not depend on the state it was in. If the item is not found the step is
        // skipped and the picture still gets taken.
        if (QQuickItem *sw = ui.item("stiffnessModeSwitch"))
            sw->setProperty("_status", false);
        shot("settings-stiffness-expert" + tag);
        ui.click("settingsMenu_IMU");
        if (QQuickItem *sw = ui.item("imuModeSwitch"))
            sw->setProperty("_status", false);
        shot("settings-imu-accel" + tag);
        ui.eval("usr_dialog_calib._show('GYRO CALIBRATION', 'GYRO CALIBRATION\n\n Please make sure your system "
                "standstill during this process.\n Press OK to calibrate...', layoutInfor._dialog_calib_height, "
                "layoutInfor._dialog_calib_width, 'gyro')");
        shot("dialog-gyro-calibration" + tag);
        ui.eval("usr_dialog_calib.close()");
        ui.eval("usr_dialog_manual_accel._show('ACCEL 6-POSITION CALIBRATION', 'Place the gimbal on each of its six "
                "sides as it asks, holding it still on each.\n Press OK to start...')");
        shot("dialog-six-position" + tag);
        ui.eval("usr_dialog_manual_accel.close()");
        // The next click must not come while the dialog is still on screen, so the code waits
        // until visible is false, for at most 3 seconds.
        UiDriver::waitFor([&] { return !ui.eval("usr_dialog_manual_accel.visible").toBool(); }, 3000);
        // CONTROLS: the receiver, LB2 and MAVLink screens, loaded straight
        // into the page (no type question on the way).
        ui.click("settingsMenu_CONTROLS");
        // Mavlink has to stay last. The loop after this one clicks the mavlinkMenu_ entries, which
        // belong to whichever screen was loaded last.
        const QStringList screens = {"Sbus", "LB2", "Mavlink"};
        for (const QString &c : screens) {
            if (QQuickItem *loader = ui.item("controlsLoader"))
                loader->setProperty("source",
                                    QStringLiteral("qrc:/Screen/General/Screen_Settings_Controls_%1.qml").arg(c));
            // Only the Sbus screen gets an extra click before its picture, on the TILT function;
            // the other two are shown as they load.
            if (c == "Sbus")
                ui.click("rcFunction_TILT");
            shot("controls-" + c.toLower() + tag);
        }
        for (const QString &m : {QStringLiteral("MSG_RATE"), QStringLiteral("BAUDRATE"), QStringLiteral("MOUNTING")}) {
            ui.click("mavlinkMenu_" + m);
            shot("controls-mavlink-" + m.toLower() + tag);
        }
    }
    // Back to the larger size, so that the section that follows starts from the same window as
    // this one did.
    ui.window()->resize(1000, 750);
}

// ---- Replay and time-lapse pages: a short recording in the list, curves
// with points added and moved, and the settings dialog, at both sizes. ----
static void motionShots(UiDriver &ui, const std::function<void(const QString &)> &shot)
{
    const QList<QSize> sizes = {QSize(1000, 750), QSize(720, 540)};
    for (const QSize &size : sizes) {
        ui.window()->resize(size);
        UiDriver::waitFor([] { return false; }, 500);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ui.click("menuMotion");
        // The page opened from the menu is expected to be REPLAY. The title is checked before the
        // record button is clicked, because the TIMELAPSE page is reached from here later in the
        // same round.
        UiDriver::waitFor([&] { return ui.read("pageTitle", "text").toString() == "REPLAY"; }, 3000);
        UiDriver::waitFor([] { return false; }, 600);
        ui.click("recordButton");
        // A control command is sent between record and stop, and 800 ms are left to pass, so that
        // the recording covers some movement and not just a still gimbal.
        ui.eval("messagesManager.send_control_command(10, 20, 0)");
        UiDriver::waitFor([] { return false; }, 800);
        ui.click("recordStopButton");
        shot("motion-replay-recording" + tag);
        {
            // A recording that asks for a tilt no gimbal reaches is refused.
            const QString folder = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
                + QStringLiteral("/user_playback/");
            // QFile::open does not create missing folders, so the folder has to exist before the
            // file is opened. On the second round mkpath finds it there, and the file is simply
            // written again.
            QDir().mkpath(folder);
            QFile bad(folder + QStringLiteral("Hillside.xml"));
            if (bad.open(QIODevice::WriteOnly))
                bad.write("<?xml version=\"1.0\"?>\n<OstraPlayback>\n<Sample_Params Interval=\"20\"/>\n"
                          "<Point Index=\"1\" Time=\"0:0:0\" Tilt=\"12\" Roll=\"0\" Pan=\"3\"/>\n"
                          "<Point Index=\"2\" Time=\"0:0:20\" Tilt=\"300\" Roll=\"0\" Pan=\"3\"/>\n</OstraPlayback>\n");
            // Closing flushes the buffered text to disk. Without it the load on the next line
            // could read an empty or partial file.
            bad.close();
            // The recording is loaded by its name without ".xml". Its first point has a tilt of 12
            // and its second a tilt of 300; the second is the one that leads to the refusal waited
            // for below.
            ui.eval("playback_file.load_playback_XML('Hillside')");
            UiDriver::waitFor([&] { return ui.isShown("recordRefusal"); }, 3000);
            shot("motion-replay-refused" + tag);
        }
        ui.click("toTimelapse");
        UiDriver::waitFor([&] { return ui.read("pageTitle", "text").toString() == "TIMELAPSE"; }, 3000);
        UiDriver::waitFor([] { return false; }, 800);
        // Two points added and moved, as a user's right-click and drag would.
        ui.eval("(function () { var p = mainDashboard.pageLoader.item; "
                "var path = null; function find(o) { if (o.objectName === 'timelapsePath') return o; "
                "for (var i = 0; i < o.children.length; ++i) { var r = find(o.children[i]); if (r) return r } return "
                "null } "
                "path = find(p); p.addAt(path.w * 0.3); p.addAt(path.w * 0.7); "
                "p.move(1, 1, path.w * 0.3, path.h * 0.25); p.move(1, 2, path.w * 0.3, path.h * 0.65); "
                "p.move(2, 1, path.w * 0.7, path.h * 0.6); p.move(2, 2, path.w * 0.7, path.h * 0.2); p.press(1) })()");
        // The script above searches the page's children for timelapsePath, adds points at 30% and
        // 70% of its width, then moves two values of each. On a path 600 wide and 200 high, point
        // 1 lies at x 180 with its values at y 50 and 130. The picture waits until _speed_control
        // has stopped running, for at most 5 seconds.
        UiDriver::waitFor([&] { return !ui.eval("_speed_control.running").toBool(); }, 5000);
        shot("motion-timelapse-curves" + tag);
        ui.click("tlSettings");
        shot("motion-timelapse-settings" + tag);
        ui.click("settingsButton_OK");
        UiDriver::waitFor([&] { return !ui.isShown("timelapseSettingsDialog"); }, 3000);
        // Leaving for the settings page means the next round enters the motion page from
        // elsewhere, as the first one did, instead of starting on the time-lapse view left open
        // here.
        ui.click("menuSettings");
        UiDriver::waitFor([] { return false; }, 500);
    }
    ui.window()->resize(1000, 750);
}

#include "firmware/updatefw.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QQuickItem>
#include <QSize>
#include <QStandardPaths>

#include "firmware/FirmwareList.h"
#include "session/messagesManager.h"
#include "settings/ServiceConfig.h"
#include "support/LocalHttpServer.h"

#include <QPainter>
#include <QQmlContext>
#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// ---- Upgrade screens: the manual page mid-flash, the release list and the
// application-update dialog, each at the window's two sizes. ----
namespace UpgradeShots {

// Goes through three views in order: the application-update dialog, the automatic release list and
// the manual page in the middle of a flash. The order matters, because the last view starts a real
// write to the virtual gimbal. The flasher must not be null; main() checks that before calling.
int take(UiDriver &ui, GimbalSimulator &sim, updatefw *flasher, const std::function<void(const QString &)> &shot)
{
    const QSize sizes[] = {QSize(1000, 750), QSize(720, 540)};
    // Takes one picture per size and then restores the larger window, so each view starts from the
    // same layout. A name such as "6-upgrade-auto-list" becomes "6-upgrade-auto-list-720x540".
    auto atBothSizes = [&](const QString &name) {
        for (const QSize &s : sizes) {
            ui.window()->resize(s);
            shot(QStringLiteral("%1-%2x%3").arg(name).arg(s.width()).arg(s.height()));
        }
        ui.window()->resize(sizes[0]);
    };
    // No stand-in for the reset lines: the gimbal enters its bootloader on the
    // flasher's first synchronisation byte.
    const GimbalModel &m = sim.gimbal()->model();
    // The release folders are created under this path so that the automatic list has entries
    // without any download.
    const QString repo = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + "/user_firmware/WrenU-Firmware/";
    const QString hex = TestEnv::tempRoot() + "/shots-firmware.hex";
    // The image is 200 * 1024 = 204800 bytes of generated pattern, placed at address 0x08000000.
    // The same file is used for the fake releases and for the manual flash further down.
    HexFixtures::srecCatHex({{0x08000000, HexFixtures::pattern(200 * 1024, 3)}}, hex, nullptr);
    // The names are built around the version the virtual gimbal reports, so the list holds that
    // version, a newer one and an older one. For 7.8.3 they start with v7.8.3, v7.10.0 and v7.7.0.
    // The older one needs firmwareY to be at least 1, or its name would contain a negative number.
    const QStringList releases = {
        QString("v%1.%2.%3_Official_2024-01-10").arg(m.firmwareX).arg(m.firmwareY).arg(m.firmwareZ),
        QString("v%1.%2.0_Beta_2024-03-02").arg(m.firmwareX).arg(m.firmwareY + 2),
        QString("v%1.%2.0_Official_2023-06-20").arg(m.firmwareX).arg(m.firmwareY - 1)};
    for (const QString &r : releases) {
        QDir().mkpath(repo + r);
        // QFile::copy does not overwrite. If fw.hex is already in the folder from an earlier run,
        // the call returns false and the old file stays.
        QFile::copy(hex, repo + r + "/fw.hex");
    }

    ui.click("menuUpgrade");
    // Reaching a scale of exactly 1.0 is taken as the sign that the page has finished opening.
    // Dialog panels are checked the same way further down, so that no picture catches them half
    // grown.
    UiDriver::waitFor([&] { return ui.item("pageLoader") && ui.item("pageLoader")->scale() == 1.0; }, 3000);
    ui.eval("usr_dialog_update_app._show_app('New version app OstraDesktop', '', layoutInfor._dialog_infor_height,"
            " layoutInfor._dialog_infor_width * 1.3, 'app_update', '', '')");
    UiDriver::waitFor([&] { return ui.eval("usr_dialog_update_app.panel.scale").toDouble() == 1.0; }, 3000);
    // No appcast server here: let the dialog's own check pass, then show a download under way.
    UiDriver::waitFor([] { return false; }, 1500);
    ui.eval("usr_dialog_update_app._headline = 'New Version Available!';"
            "usr_dialog_update_app._installed = '1.4.9.6'; usr_dialog_update_app._latest = '1.4.9.7';"
            "usr_dialog_update_app._changelog = '- Faster parameter loading\n- Verify after writing firmware\n- Fixes';"
            "usr_dialog_update_app._upgrade_enabled = true; usr_dialog_update_app._progress_shown = true;"
            "usr_dialog_update_app._panel_shown = true; usr_dialog_update_app._percent = 42;"
            "usr_dialog_update_app._size_text = 'Downloading updates (8 MB of 19 MB)';"
            "usr_dialog_update_app._time_text = 'Time remaining: 20 seconds '");
    atBothSizes("5-app-update-dialog");
    ui.eval("usr_dialog_update_app.close()");
    UiDriver::waitFor([&] { return !ui.eval("usr_dialog_update_app.visible").toBool(); }, 3000);

    ui.eval("mainDashboard.pageLoader.item.openAuto()");
    // The wait is for a row and not just for the page, so the list has been filled before the
    // picture is taken.
    UiDriver::waitFor([&] { return ui.item("autoRow_2") != nullptr; }, 3000);
    atBothSizes("6-upgrade-auto-list");

    // The page goes back to its entry view first, because the automatic list opened above is still
    // showing.
    ui.eval("mainDashboard.pageLoader.item.backToEntry(); mainDashboard.pageLoader.item.openManual()");
    UiDriver::waitFor([&] { return ui.item("screenUpgradeManual") != nullptr; }, 3000);
    // The file is handed to the page as a file URL, the way a file chooser would deliver it, so no
    // native dialog has to be driven.
    ui.eval(QStringLiteral("mainDashboard.pageLoader.item.subLoader.item.fileAccepted('%1', '')")
                .arg(QUrl::fromLocalFile(hex).toString()));
    // The confirmation dialog is closed without an answer, and upgrade() is then called on the
    // page directly. The wait in between keeps the dialog out of the flash pictures.
    ui.eval("usr_dialog_confirm_upgrade.close()");
    UiDriver::waitFor([&] { return !ui.eval("usr_dialog_confirm_upgrade.visible").toBool(); }, 3000);
    ui.eval("mainDashboard.pageLoader.item.subLoader.item.upgrade()");
    // The flash runs on while this waits for 30 on the progress bar, for at most 30 seconds. The
    // pictures then show a bar that is partly filled.
    UiDriver::waitFor([&] { return flasher->progressBar() >= 30; }, 30000);
    // Hold the flash where it is while the pictures are taken: a silent
    // bootloader leaves it to the no-progress watch, where a NACK ends it at
    // once after the retries.
    sim.serial()->bootloader().setSilentAfterWrites(0);
    // The resize and shot pairs are written out here instead of using atBothSizes, because the
    // larger size must not be restored until the hold on the bootloader has been lifted.
    ui.window()->resize(sizes[0]);
    shot("7-upgrade-manual-mid-flash-1000x750");
    ui.window()->resize(sizes[1]);
    shot("7-upgrade-manual-mid-flash-720x540");
    // Ends the hold set before the two pictures. Each shot pauses for 600 ms first, so the
    // bootloader has been silent for at least 1.2 seconds by now.
    sim.serial()->bootloader().setSilentAfterWrites(-1);
    ui.window()->resize(sizes[0]);
    return 0;
}

} // namespace UpgradeShots

// ---- Monitor, charts window, information page, mode settings and the
// latest-firmware dialog, each at the window's two sizes. ----
namespace MonitorShots {

// Searches depth first and returns the first match, which may be the root itself. It follows
// childItems(), the visual tree, because items made by loaders and delegates need not be QObject
// children of the item that shows them. A null root gives null, so the result of another lookup
// can be passed in unchecked.
QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

// Saves its own pictures instead of taking a shot function, because the charts live in a second
// window and the helper in main() grabs only the main one. The saved pointer is main()'s counter,
// so these pictures count towards its total.
void take(UiDriver &ui, const QString &out, int *saved)
{
    auto save = [&](QQuickWindow *w, const QString &name) {
        UiDriver::waitFor([] { return false; }, 600);
        const QString path = out + "/" + name + ".png";
        // The counter goes up only when the file has really been written, so a grab or save that
        // fails is missing from the total.
        if (w->grabWindow().save(path)) {
            std::printf("saved %s\n", qPrintable(path));
            ++*saved;
        }
    };
    // Waits until a chart's ticks property has reached n. A null chart never meets the condition,
    // so it costs the full 8 seconds and then returns false.
    auto ticksAtLeast = [](QQuickItem *chart, int n) {
        return UiDriver::waitFor([&] { return chart && chart->property("ticks").toInt() >= n; }, 8000);
    };
    // Looked up once, since the same window object is shown and closed again in each round. If it
    // is not found, the charts window pictures are left out and the rest still run.
    auto *charts = ui.window()->findChild<QQuickWindow *>("chartsWindow");
    const QList<QSize> sizes = {QSize(1000, 750), QSize(720, 540)};
    for (const QSize &size : sizes) {
        ui.window()->resize(size);
        UiDriver::waitFor([] { return false; }, 500);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());

        ui.click("menuMonitor");
        UiDriver::waitFor(
            [&] { return ui.item("monitorChart") && ui.read("monitorSubPage", "scale").toDouble() == 1.0; }, 5000);
        QQuickItem *chart = ui.item("monitorChart");
        // The target is relative to the current count: a chart already at 500 ticks is waited for
        // until 580. A fixed target could be met at once by old ticks and leave the new layout
        // almost without curves.
        const int from = chart ? chart->property("ticks").toInt() : 0;
        ticksAtLeast(chart, from + 80);
        save(ui.window(), "monitor-charts" + tag);
        // The click goes to the middle of the switch track, converted to window coordinates. A
        // track of 40 by 20 is clicked at its own point (20, 10), wherever the layout has put it
        // at this size.
        if (QQuickItem *track = findIn(ui.item("monitorSwitch"), "switchTrack"))
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                              track->mapToScene(QPointF(track->width() / 2, track->height() / 2)).toPoint());
        UiDriver::waitFor(
            [&] { return ui.item("encoderTILT") && ui.read("monitorSubPage", "scale").toDouble() == 1.0; }, 5000);
        save(ui.window(), "monitor-diagnostic" + tag);

        if (charts) {
            ui.eval("_data._showChartsFullScreen = true");
            // The window being visible is not enough, as its content may come later, so chartTilt
            // must also be found before anything inside is used.
            UiDriver::waitFor([&] { return charts->isVisible() && findIn(charts->contentItem(), "chartTilt"); }, 5000);
            charts->resize(size);
            QQuickItem *screen = findIn(charts->contentItem(), "realTimeCharts");
            if (screen)
                QMetaObject::invokeMethod(screen, "setFrequency", Q_ARG(QVariant, 50));
            QQuickItem *tilt = findIn(charts->contentItem(), "chartTilt");
            UiDriver::waitFor([] { return false; }, 300);
            // The count is read after the frequency change and the short pause, so the 200 further
            // ticks are drawn at the new setting.
            ticksAtLeast(tilt, (tilt ? tilt->property("ticks").toInt() : 0) + 200);
            save(charts, "charts-window" + tag);
            charts->close();
            // The window has to be hidden before the next round, or that round's wait for it to
            // become visible would pass straight away.
            UiDriver::waitFor([&] { return !charts->isVisible(); }, 3000);
        }

        ui.click("menuInfo");
        UiDriver::waitFor([&] { return ui.item("infoFirmware") != nullptr; }, 5000);
        // The text shows "---" until a version has arrived, so the existence of the item checked
        // above is not enough for a useful picture.
        UiDriver::waitFor([&] { return ui.read("infoFirmware", "text").toString() != "---"; }, 5000);
        save(ui.window(), "info" + tag);

        ui.eval("usr_dialog_modesettings.show_dialog('MODE SETTINGS')");
        save(ui.window(), "dialog-mode-settings" + tag);
        ui.eval("usr_dialog_modesettings.close()");
        UiDriver::waitFor([&] { return !ui.eval("usr_dialog_modesettings.visible").toBool(); }, 3000);

        // The latest-firmware dialog in the states a user meets, without a release server.
        const QStringList states = {"ask_4_download", "downloading", "downloaded", "checking_failed_no_internet",
                                    "checking_failed"};
        ui.eval("usr_dialog_check_latest_firmware._latest = [7, 10, 0];"
                "usr_dialog_check_latest_firmware._notes = '- Smoother pan follow\\n- Faster start-up\\n- Fixes'");
        // Each state is forced through _go(), so no server has to produce it. The dialog is opened
        // only in the first pass and stays open for the others. The progress is set again after
        // every change of state, so a state that shows it shows 42.
        for (const QString &state : states) {
            ui.eval(
                QStringLiteral("usr_dialog_check_latest_firmware._go('%1');"
                               "if (!usr_dialog_check_latest_firmware.isOpen) usr_dialog_check_latest_firmware.open();"
                               "usr_dialog_check_latest_firmware._progress = 42")
                    .arg(state));
            save(ui.window(), "dialog-latest-firmware-" + state + tag);
        }
        ui.eval("usr_dialog_check_latest_firmware.close()");
        UiDriver::waitFor([&] { return !ui.eval("usr_dialog_check_latest_firmware.visible").toBool(); }, 3000);
    }
    ui.window()->resize(sizes[0]);
}

} // namespace MonitorShots

// ---- Profile screens: the local view with defaults and own profiles, the
// change preview of a profile with several changes, the cloud view before
// and after logging in to a loopback profile service, and the predefined
// profiles, each at the window's two sizes. ----
namespace ProfileShots {

// This section's share of the minimum number of pictures that main() requires for a successful
// exit.
const int kShots = 16;
// Set by prepare() before the application starts and read by take() when it starts the server, so
// the address in the settings and the listening port agree. It stays 0 if no port could be
// obtained.
quint16 port = 0;
// Kept at namespace scope so that the server goes on answering after take() has returned.
std::unique_ptr<LocalHttpServer> server;

// Builds a profile document with one Params line per pair, in the order given. Names and values go
// in unescaped, so they must not contain quotes, ampersands or angle brackets.
QByteArray profileOf(const QList<QPair<QByteArray, QByteArray>> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n";
    for (const auto &r : rows)
        doc += "    <Params Index=\"" + r.first + "\" Value=\"" + r.second + "\"/>\n";
    return doc + "</OstraProfiles>\n";
}

// Creates the missing folders, replaces an existing file and returns true only if every byte was
// accepted.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A plain picture standing in for a camera photo.
void cameraPicture(const QString &path, const QColor &body)
{
    QImage img(240, 160, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(body);
    // No outline is drawn, so the shapes have exactly the given sizes. The lens circle is centred
    // on (130, 95) with radius 44 and covers x 86 to 174 and y 51 to 139, which keeps it inside
    // the body.
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(20, 40, 200, 110, 14, 14);
    p.drawRect(40, 25, 50, 20);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPoint(130, 95), 44, 44);
    p.setBrush(QColor(80, 120, 160));
    p.drawEllipse(QPoint(130, 95), 26, 26);
    // The painter has to finish before the image is saved, since the image should not be used
    // elsewhere while it is still being painted on.
    p.end();
    img.save(path);
}

// Before the application reads its settings: the cloud service on loopback.
void prepare()
{
    // Finds a free loopback port. The address is zeroed, so bind() is called with port 0 and the
    // system picks one; getsockname() then tells which.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // The socket served only to learn the number. It is closed so that the server started in
    // take() can listen on the same port.
    if (fd >= 0)
        ::close(fd);
    // The file is named by its full path, because no application object exists yet from which
    // QSettings could derive one. XDG_CONFIG_HOME must be set; without it the path would begin at
    // the root folder. The value is written out at the latest when ini goes out of scope.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Korvel/Ostra-Desktop.ini", QSettings::IniFormat);
    ini.setValue(ServiceConfig::group() + "/CloudProfileBase", QStringLiteral("http://127.0.0.1:%1/svc/").arg(port));
}

// Returns 1 before taking any picture if the session, the firmware list or the server is not
// available, otherwise 0. The local view, the dialogs opened from it, the cloud view and the
// predefined profiles follow one another, and each step relies on the page the previous one left
// open.
int take(UiDriver &ui, QQmlApplicationEngine &engine, const std::function<void(const QString &)> &shot)
{
    const QSize sizes[] = {QSize(1000, 750), QSize(720, 540)};
    auto atBothSizes = [&](const QString &name) {
        for (const QSize &s : sizes) {
            ui.window()->resize(s);
            shot(QStringLiteral("%1-%2x%3").arg(name).arg(s.width()).arg(s.height()));
        }
        ui.window()->resize(sizes[0]);
    };
    auto *session = qobject_cast<messagesManager *>(
        engine.rootContext()->contextProperty("messagesManager").value<QObject *>());
    auto *firmware = qobject_cast<FirmwareList *>(
        engine.rootContext()->contextProperty("firmwareList").value<QObject *>());
    if (!session || !firmware)
        return 1;
    server = std::make_unique<LocalHttpServer>();
    if (!server->listen(port))
        return 1;
    const QString data = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);

    // A firmware package for this gimbal's firmware with two default profiles.
    const QVariantList b = session->getBuffer();
    // The firmware list is told about the connected gimbal first, because the package folder below
    // is built from its catalogueRoot() and repository().
    firmware->getSerialNumber(b.value(137).toInt());
    firmware->getSerialBaseMode(b.value(196).toInt());
    firmware->load_xml_local(b.value(140).toInt());
    // The last number keeps only its low six bits: a stored 69 becomes 5, as 69 - 64 = 5. The
    // result appears in the package folder and in most of the profile names, so they all refer to
    // the same firmware.
    const QString fw =
        QStringLiteral("%1.%2.%3").arg(b.value(134).toInt()).arg(b.value(135).toInt()).arg(b.value(136).toInt() & 63);
    const QString package = firmware->catalogueRoot() + firmware->repository() + "/v" + fw + "_2024-01-10/";
    writeFile(package + "ProfileWrenU-" + fw + ".xml", profileOf({{"PITCH_P", "41"}}));
    writeFile(package + "Heavy camera---Default---Default---58---0---" + fw + ".xml", profileOf({{"PITCH_P", "60"}}));

    // The user's own, one of them changing several parameters, a baud rate and
    // the serial-number code (kept).
    const QString user = data + "/user_profiles/";
    // The common ending of the user's own profile names. The parts of a name are separated by
    // three dashes, and the cloud reply below reuses the same ending.
    const QString ownFw = "---58---3A1F00C2---" + fw + ".xml";
    // BAUDRATE_COM2 has to stay in this profile. It leads to the separate baud rate question, and
    // without it the wait for that stage further down would run out.
    writeFile(user + "Studio---Alpha7 IV---FE 24-70mm F2.8 GM II" + ownFw,
              profileOf({{"PITCH_P", "55"},
                         {"ROLL_P", "48"},
                         {"YAW_P", "62"},
                         {"PITCH_I", "12"},
                         {"YAW_D", "9"},
                         {"GYRO_LPF", "3"},
                         {"PITCH_FOLLOW", "30"},
                         {"YAW_FOLLOW", "25"},
                         {"TRAVEL_MAX_PIT", "80"},
                         {"RC_YAW_MODE", "1"},
                         {"BAUDRATE_COM2", "3"},
                         {"SERIAL_NUMBER", "7"}}));
    writeFile(user + "Run and gun---GH6---12-35mm" + ownFw, profileOf({{"PITCH_P", "30"}}));
    writeFile(user + "Long lens telephoto on a windy hilltop---R5---RF 100-500mm" + ownFw,
              profileOf({{"PITCH_P", "70"}}));
    // This name has none of the dashed parts, so the list is also shown with a plain file name in
    // it.
    writeFile(user + "Imported.xml", profileOf({{"PITCH_P", "20"}}));

    ui.click("menuProfiles");
    UiDriver::waitFor(
        [&] { return ui.item("screenProfilesLocal") && ui.eval("mainDashboard.pageLoader.scale").toDouble() == 1.0; },
        5000);
    // Six is the two profiles from the package plus the four written to the user's folder. The
    // number has to change with the files written above.
    UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "6"; }, 5000);
    int studio = -1;
    // The entry is searched for by name, so the order in which the list sorts its rows does not
    // matter. The loop ends at the first index that has no item.
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Studio---"))
            studio = i;
    }
    ui.click(QStringLiteral("profileEntry_%1").arg(studio));
    atBothSizes("20-profiles-local");

    ui.click("profileButton_LOAD");
    UiDriver::waitFor(
        [&] {
            return ui.eval("profileLoadDialog.isOpen").toBool()
                && ui.eval("profileLoadDialog.panel.scale").toDouble() == 1.0;
        },
        5000);
    atBothSizes("21-profile-change-preview");
    // The end of the list: the baud rate and the kept serial-number code.
    auto toEnd = [&] {
        // Scrolls so that the last row touches the bottom edge: with content 900 high in a view of
        // 300, contentY becomes 600.
        if (QQuickItem *rows = ui.item("profilePreviewList"))
            rows->setProperty("contentY", rows->property("contentHeight").toReal() - rows->height());
    };
    for (const QSize &s : sizes) {
        ui.window()->resize(s);
        UiDriver::waitFor([] { return false; }, 300);
        // The scroll position is worked out after the resize and the pause, because both heights
        // in it depend on the window size. That is why atBothSizes is not used here.
        toEnd();
        shot(QStringLiteral("21-profile-change-preview-end-%1x%2").arg(s.width()).arg(s.height()));
    }
    ui.window()->resize(sizes[0]);
    // YES: the separate question before a baud rate changes.
    ui.click("profileLoadButton_YES");
    UiDriver::waitFor([&] { return ui.eval("profileLoadDialog.stage").toString() == "baudrate"; }, 5000);
    atBothSizes("21-profile-change-preview-baudrate");
    // The question is answered with CANCEL, and the dialog must be gone before the next profile is
    // chosen.
    ui.eval("profileLoadDialog._answer('CANCEL')");
    UiDriver::waitFor([&] { return !ui.eval("profileLoadDialog.visible").toBool(); }, 5000);

    // A profile cut short: refused with its line.
    writeFile(user + "Cut short.xml",
              profileOf({{"PITCH_P", "55"}, {"ROLL_P", "40"}}).left(profileOf({{"PITCH_P", "55"}}).size() - 10));
    // The file above is cut to the length of a one-row document less 10 bytes. The closing line is
    // 17 bytes long, so the first row stays whole and 7 bytes of the second remain, which end
    // inside its tag. The refresh makes the list read the folder again, and the count goes from 6
    // to 7.
    ui.click("profileButton_REFRESH");
    UiDriver::waitFor([&] { return ui.read("profileCount", "text").toString() == "7"; }, 5000);
    for (int i = 0; ui.item(QStringLiteral("profileEntry_%1").arg(i)); ++i) {
        if (ui.read(QStringLiteral("profileEntry_%1").arg(i), "entryName").toString().startsWith("Cut short"))
            ui.click(QStringLiteral("profileEntry_%1").arg(i));
    }
    ui.click("profileButton_LOAD");
    UiDriver::waitFor(
        [&] {
            return ui.eval("profileLoadDialog.stage").toString() == "failed"
                && ui.eval("profileLoadDialog.panel.scale").toDouble() == 1.0;
        },
        5000);
    atBothSizes("21-profile-load-refused");
    ui.eval("profileLoadDialog._answer('OK')");
    UiDriver::waitFor([&] { return !ui.eval("profileLoadDialog.visible").toBool(); }, 5000);

    // The save form, filled in.
    ui.click("profileButton_NEW");
    UiDriver::waitFor(
        [&] {
            return ui.eval("profileSaveDialog.isOpen").toBool()
                && ui.eval("profileSaveDialog.panel.scale").toDouble() == 1.0;
        },
        5000);
    const char *fields[][2] = {{"profileNameField", "Interview"},
                               {"profileCameraField", "Alpha7 IV"},
                               {"profileLensField", "FE 24-70mm F2.8 GM II"}};
    for (const auto &f : fields) {
        // The texts are set as properties instead of being typed, so neither keyboard focus nor an
        // input method plays a part.
        if (QQuickItem *field = ui.item(f[0]))
            field->setProperty("text", QString::fromLatin1(f[1]));
    }
    atBothSizes("25-profile-save-form");
    ui.eval("profileSaveDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("profileSaveDialog.visible").toBool(); }, 5000);

    server->routeBody("/svc/testLI.asp", "<html>Login successful!</html>");
    // The reply carries the names right after the marker UserProfilesResult, with four dashes
    // between entries and three between the parts of one name. The routes must exist before the
    // login button is clicked.
    server->routeBody("/svc/TestUser.asp",
                      "<html>UserProfilesResultStudio---Alpha7 IV---FE 24-70mm F2.8 GM II" + ownFw.toUtf8()
                          + "----Handheld walk---FX3---FE 16-35mm F4" + ownFw.toUtf8()
                          + "----Car mount---BMPCC 6K---Sigma 18-35mm" + ownFw.toUtf8() + "----</html>");
    ui.click("profilesTabCloud");
    UiDriver::waitFor([&] { return ui.isShown("cloudLoginPanel"); }, 5000);
    if (QQuickItem *email = ui.item("cloudEmailField"))
        email->setProperty("text", "operator@example.com");
    if (QQuickItem *password = ui.item("cloudPasswordField"))
        password->setProperty("text", "secret");
    atBothSizes("22-profiles-cloud-login");
    ui.click("cloudLoginButton");
    // The panel being visible is not enough: the count must also have arrived, or the click on
    // cloudEntry_1 could come before the entry exists.
    UiDriver::waitFor(
        [&] { return ui.isShown("cloudListPanel") && ui.read("cloudProfileCount", "text").toString() == "7"; }, 10000);
    ui.click("cloudEntry_1");
    atBothSizes("23-profiles-cloud");
    // A failed upload's line, with the reason the client gave.
    for (const QSize &s : sizes) {
        ui.window()->resize(s);
        UiDriver::waitFor([] { return false; }, 300);
        if (QQuickItem *cloud = ui.item("screenProfilesCloud")) {
            // The reason is stored before outcome() is called, so it is already in place when the
            // failure is shown.
            cloud->setProperty("_failure",
                               QStringLiteral("http://profiles.example.com/svc/testServerPost.asp "
                                              "answered HTTP 500 (Internal Server Error)"));
            // Functions written in QML take their arguments as QVariant, so each one is wrapped
            // that way; plain bool or QString arguments would not match the method.
            QMetaObject::invokeMethod(cloud, "outcome", Q_ARG(QVariant, false), Q_ARG(QVariant, QString()),
                                      Q_ARG(QVariant, QStringLiteral("Upload failed")));
        }
        UiDriver::waitFor([] { return false; }, 700);
        shot(QStringLiteral("23-profiles-cloud-failed-%1x%2").arg(s.width()).arg(s.height()));
        UiDriver::waitFor([] { return false; }, 1500);
    }
    ui.click("profilesTabLocal");
    UiDriver::waitFor([&] { return ui.isShown("screenProfilesLocal"); }, 5000);

    // Predefined profiles of the Wren U, as UPDATE would have fetched them.
    const QString predefined = data + "/Wren_U_Profiles/";
    // The camera name in the middle of these file names is also the name of a picture below:
    // wu_Alpha7_24mm.xml goes with Alpha7.png. Three lenses share the first camera, so the lens
    // list has several rows.
    for (const char *n : {"wu_Alpha7_24mm.xml", "wu_Alpha7_35mm.xml", "wu_Alpha7_85mm.xml", "wu_GH6_12-35mm.xml"})
        writeFile(predefined + n, profileOf({{"PITCH_P", "50"}}));
    cameraPicture(predefined + "Alpha7.png", QColor(70, 70, 76));
    cameraPicture(predefined + "GH6.png", QColor(40, 40, 44));
    ui.click("cameraButton");
    UiDriver::waitFor(
        [&] {
            return ui.eval("cameraSelectingDialog.isOpen").toBool()
                && ui.eval("cameraSelectingDialog.panel.scale").toDouble() == 1.0;
        },
        5000);
    ui.click("predefinedLens_1");
    atBothSizes("24-predefined-profiles");
    ui.eval("cameraSelectingDialog.close()");
    UiDriver::waitFor([&] { return !ui.eval("cameraSelectingDialog.visible").toBool(); }, 5000);
    return 0;
}

} // namespace ProfileShots

int main(int argc, char *argv[])
{
    // Without an argument the pictures go to a screenshots folder below the current directory. The
    // name is decoded in the local 8-bit encoding, as command line arguments arrive in it.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/screenshots";
    QDir().mkpath(out);
    int saved = 0;
    // The simulator is created inside the hook but owned here, so it outlives the event loop and
    // can be stopped after the application has returned.
    std::unique_ptr<GimbalSimulator> sim;
    updatefw *flasher = nullptr;
    StartupHooks hooks;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        // The objects are recognised by type, not by position in the list. The flasher is
        // remembered for the upgrade pictures and stays null if there is none.
        for (QObject *o : backend) {
            if (auto *p = qobject_cast<v_serialport *>(o)) {
                p->setAutoConnectInterval(2500);
                p->setLineSequenceStep(1);
            }
            if (auto *f = qobject_cast<updatefw *>(o)) {
                flasher = f;
                f->setSyncInterval(150);
            }
        }
        SimConfig config;
        config.serial = true;
        config.registerExtraPort = true;
        sim = std::make_unique<GimbalSimulator>();
        QString error;
        if (!sim->start(config, &error)) {
            std::fprintf(stderr, "ui_screenshots: virtual gimbal: %s\n", qPrintable(error));
            // QCoreApplication::exit() has no effect before the event loop runs, and this hook is
            // called before that. The timer postpones it to the first turn of the loop; the code 2
            // then makes main() return 1.
            QTimer::singleShot(0, [] { QCoreApplication::exit(2); });
            return;
        }
        // The whole picture sequence is one callback that starts once the event loop is running.
        // It captures by reference, which works because main()'s variables live until
        // runOstraDesktop() has returned.
        QTimer::singleShot(0, [&] {
            UiDriver ui(engine);
            auto shot = [&](const char *name) {
                // Every picture is preceded by 600 ms in which animations and repaints can finish.
                UiDriver::waitFor([] { return false; }, 600);
                const QString path = out + "/" + name + ".png";
                if (ui.window()->grabWindow().save(path)) {
                    std::printf("saved %s\n", qPrintable(path));
                    ++saved;
                }
            };
            UiDriver::waitFor([] { return false; }, 800);
            shot("1-search-splash");
            // The splash ends by itself when is_flashing turns false. The 40 seconds leave time
            // for the search for the gimbal.
            UiDriver::waitFor([&] { return !ui.eval("mainWindow.is_flashing").toBool(); }, 40000);
            shot("2-device-selection");
            ui.click("deviceConnectButton");
            UiDriver::waitFor([&] { return ui.eval("mainDashboard.scale").toDouble() == 1.0; }, 5000);
            UiDriver::waitFor([] { return false; }, 700);
            // The dashboard being fully scaled says nothing about its data, so the progress bar
            // must also report that it is done before the picture.
            UiDriver::waitFor([&] { return ui.eval("mainDashboard.progressBar.done").toBool(); }, 20000);
            shot("3-dashboard");
            // _can_open is set first, in the same script, so that the dialog can be opened without
            // the condition that normally sets it.
            ui.eval("systemStatusDialog._can_open = true; systemStatusDialog.open()");
            shot("4-motor-status-dialog");
            ui.eval("systemStatusDialog.close()");
            UiDriver::waitFor([&] { return !ui.eval("systemStatusDialog.visible").toBool(); }, 3000);
            // The sections pass QString names while shot() takes a C string, hence the small
            // wrappers. The converted text lives until shot() returns, and shot() does not keep
            // the pointer.
            ProfileShots::take(ui, engine, [&](const QString &name) { shot(qPrintable(name)); });
            if (flasher)
                UpgradeShots::take(ui, *sim, flasher, [&](const QString &name) { shot(qPrintable(name)); });
            tuningShots(ui, [&](const QString &name) { shot(qPrintable(name)); });
            // This section gets the folder and the counter instead of shot(), because it also
            // saves pictures of a second window.
            MonitorShots::take(ui, out, &saved);
            motionShots(ui, [&](const QString &name) { shot(qPrintable(name)); });
            ui.window()->close();
        });
    };
    // This has to come before the application starts, since the settings file must already hold
    // the loopback address when it is read.
    ProfileShots::prepare();
    const int code = runOstraDesktop(argc, argv, hooks);
    // The pointer is null if the hook was never called. Success below needs both a zero exit code
    // and at least 10 + 16 = 26 saved pictures.
    if (sim)
        sim->stop();
    // The first four plus what each screen section saved.
    return code == 0 && saved >= 10 + ProfileShots::kShots ? 0 : 1;
}
