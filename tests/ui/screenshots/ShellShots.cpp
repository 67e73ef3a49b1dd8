// The shell: the search splash, the device screen, the dashboard with its
// status dialog; then the monitor, the charts window and the mode-settings
// dialog.
#include "ShotAreas.h"
#include "ShotRig.h"

#include "session/Gimbal.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <QMetaObject>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Depth-first search that tests the root itself before its children and returns the first match. A
// null root gives null, so the result of a failed lookup can be passed straight in. It serves
// items below a given root, such as those in the separate charts window.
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

// Has to run before the other areas: it catches the splash while the search is still on, then
// clicks CONNECT, and the connection it makes is what the later areas work on.
void shellShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    // Must come before the wait below, after which is_flashing is false and this picture could no
    // longer be taken.
    rig.shot("1-search-splash",
             [&] { return ui.eval("mainWindow.is_flashing").toBool() && ui.isShown("screenStartup"); });
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("mainWindow.is_flashing").toBool(); }, 40000),
               "the search to end");
    // The button must also be enabled, because the step after the pictures clicks it.
    rig.atEverySize("2-device-selection", [&] {
        return rig.shownInFull("screenDeviceSelect") && ui.item("deviceConnectButton")
            && ui.item("deviceConnectButton")->isEnabled();
    });
    ui.click("deviceConnectButton");
    rig.expect(UiDriver::waitFor([&] { return ui.eval("mainDashboard.scale").toDouble() == 1.0; }, 10000),
               "the dashboard after CONNECT");
    // The dashboard once every parameter is in.
    auto loaded = [&] {
        // Both parts count: done says the parameters are in, and the settings screen must be fully
        // scaled in. shot() adds its own settled() test, which also refuses a parameter progress
        // bar that is still visible.
        return ui.eval("mainDashboard.progressBar.done").toBool() && rig.shownInFull("screenSettings");
    };
    rig.atEverySize("3-dashboard", loaded);
    ui.eval("systemStatusDialog._can_open = true; systemStatusDialog.open()");
    rig.shot("4-motor-status-dialog", [&] { return ui.eval("systemStatusDialog.isOpen").toBool(); });
    // Opening is checked with isOpen but closing with visible, so the next area does not start
    // with the dialog still on screen.
    ui.eval("systemStatusDialog.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("systemStatusDialog.visible").toBool(); }, 3000),
               "the status dialog to close");
}

// The dialog about changes made for a gimbal that went away.
void changeDialogShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    // What the session reports when another gimbal came before held changes were sent.
    auto *session = qobject_cast<GimbalSession *>(
        rig.engine().rootContext()->contextProperty("gimbalSession").value<QObject *>());
    // The cast gives null if the context property is missing or holds another type, so the area
    // notes that and stops before using the session.
    if (!rig.expect(session != nullptr, "the session"))
        return;
    // Two sample changes go straight to the gimbal object. Nothing here opens the dialog, so the
    // pictures also depend on the application showing it in response.
    session->gimbal()->addNotSent({"PITCH_P = 45", "YAW_FOLLOW = 25"});
    rig.atEverySize("dialog-changes-not-sent", [&] { return ui.eval("notSentDialog.isOpen").toBool(); });
    ui.eval("notSentDialog.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("notSentDialog.visible").toBool(); }, 3000),
               "the not-sent dialog to close");
}

void dashboardShots(ShotRig &rig)
{
    // Waits for parameter writes left by an earlier area before the first picture.
    rig.dismissNotices();
    UiDriver &ui = rig.ui();
    // Counts ticks from a starting value rather than from zero: with from 120 and n 80 the chart
    // must reach 200. A missing chart is never ready, so its picture is reported as failed instead
    // of being taken empty.
    auto ticksSince = [](QQuickItem *chart, int from, int n) {
        return chart && chart->property("ticks").toInt() >= from + n;
    };
    // Looked up once for all sizes. If it is null, the check inside the loop reports it at each
    // size and the other pictures are still taken.
    auto *charts = ui.window()->findChild<QQuickWindow *>("chartsWindow");
    for (const QSize &size : rig.sizes()) {
        rig.resize(size);
        const QString tag = ShotRig::tag(size);

        rig.openPage("menuMonitor", "monitorCharts");
        QQuickItem *chart = ui.item("monitorChart");
        // Read before the wait starts, so the 80 ticks are new ones drawn since the page opened at
        // this size.
        const int from = chart ? chart->property("ticks").toInt() : 0;
        rig.shot("monitor-charts" + tag,
                 [&] { return rig.shownInFull("monitorCharts") && rig.gimbalReady() && ticksSince(chart, from, 80); });
        // Clicks the middle of the switch's track with a real mouse event. The point is computed
        // in the track's own coordinates, (20, 10) for a 40x20 track, and mapToScene turns it into
        // the window coordinates mouseClick needs.
        auto flipMonitor = [&] {
            ui.waitForFrame();
            if (QQuickItem *track = findIn(ui.item("monitorSwitch"), "switchTrack"))
                QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                                  track->mapToScene(QPointF(track->width() / 2, track->height() / 2)).toPoint());
        };
        flipMonitor();
        rig.shot("monitor-diagnostic" + tag,
                 [&] { return rig.shownInFull("monitorDiagnostic") && ui.item("encoderTILT"); });
        // Back to the charts: the page keeps its choice.
        flipMonitor();
        // Without the second flip the page would still show the diagnostic side, and at the next
        // size openPage() would wait for monitorCharts until it timed out.
        rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("monitorCharts"); }, 5000), "the monitor's charts");

        if (rig.expect(charts != nullptr, "the charts window")) {
            ui.eval("mainWindow.chartsWindowShown = true");
            rig.expect(UiDriver::waitFor(
                           [&] { return charts->isVisible() && findIn(charts->contentItem(), "chartTilt"); }, 5000),
                       "the charts window to open");
            // Passing the charts window resizes that one and leaves the main window as it is.
            rig.resize(size, charts);
            if (QQuickItem *screen = findIn(charts->contentItem(), "realTimeCharts"))
                QMetaObject::invokeMethod(screen, "setFrequency", Q_ARG(QVariant, 50));
            QQuickItem *tilt = findIn(charts->contentItem(), "chartTilt");
            // Taken after the resize and the frequency change, so the 200 ticks awaited below are
            // all counted from this point, with the new size and setting in place.
            const int start = tilt ? tilt->property("ticks").toInt() : 0;
            rig.shot(
                "charts-window" + tag, [&] { return ticksSince(tilt, start, 200); }, charts);
            // The window is closed at each size and shown again at the next, so the wait makes
            // sure it is really hidden before chartsWindowShown is set again.
            charts->close();
            rig.expect(UiDriver::waitFor([&] { return !charts->isVisible(); }, 3000), "the charts window to close");
        }

        rig.openPage("menuConnection", "screenConnect");
        rig.shot("connection" + tag, [&] {
            // The page lists the ports half a second after it opens; then DISCONNECT takes clicks.
            return rig.shownInFull("screenConnect") && ui.read("connectButton", "_header").toString() == "DISCONNECT"
                && ui.read("connectButton", "enabled").toBool();
        });

        // The dialog is opened over the connection page. Its panel scale must be exactly 1 as well
        // as isOpen being true, so that it is pictured at full size.
        ui.eval("usr_dialog_modesettings.show_dialog('MODE SETTINGS')");
        rig.shot("dialog-mode-settings" + tag, [&] {
            return ui.eval("usr_dialog_modesettings.isOpen && usr_dialog_modesettings.panel.scale === 1").toBool();
        });
        ui.eval("usr_dialog_modesettings.close()");
        rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_modesettings.visible").toBool(); }, 3000),
                   "the mode settings to close");
    }
    // The loop leaves the last size behind; the change dialog starts from the first one again.
    rig.resize(rig.sizes().value(0));
    changeDialogShots(rig);
}

const bool shell = ShotAreas::add({"shell", 0, nullptr, &shellShots});
// 40 places this after the settings (30) and tuning dialog (31) areas, whose pending writes the
// opening dismissNotices() waits for.
const bool dashboard = ShotAreas::add({"dashboard", 40, nullptr, &dashboardShots});

} // namespace
