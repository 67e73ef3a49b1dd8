// The monitor, the charts window, the information page, the mode-settings
// dialog and the latest-firmware check, through the real application
// (in-process, offscreen) against the virtual gimbal on a pseudo-terminal and
// a local release server. The stored "[Auto check]" preference is checked on a
// second start: this program runs itself again with the same home folder.
#include "links/SerialLink.h"
#include "session/Gimbal.h"
#include "session/GimbalSession.h"
#include "settings/ServiceConfig.h"
#include "sim/FaultPlan.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/LocalHttpServer.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Shared by the tests, main and recordShutdownErrors. A Qt message handler is a plain function
// that cannot capture anything, so what it needs has to live at file level.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
    LocalHttpServer *server = nullptr;
    bool closeRequested = false;
    QStringList shutdownScriptErrors;
    // Raised after the tests have run and lowered once exec has returned, so only messages from
    // the shutdown are collected.
    bool watchShutdown = false;
};

Run run;

// JOY_AXIS on the gimbal before the tool connects: pan abs (bit 6), pan
// drift (bit 4) and roll reverse (bit 2) set, home return (bit 3) clear.
constexpr int kJoyAxisIndex = 63;
// The value is 0x54, or 84. With other bits set around the clear bit 3, a tool that wrote the
// whole value instead of one bit would be noticed.
constexpr int kJoyAxisStart = 0x40 | 0x10 | 0x04;

// Depth first through the visual children, starting with the root itself; the first match wins. A
// null root gives null, so a lookup that found nothing can be passed straight in.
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

// Takes the window as an argument because the charts live in a second one. The item must not be
// null.
void clickIn(QQuickWindow *w, QQuickItem *item)
{
    // One frame first: positioners place a just-shown item at the polish before it.
    QSignalSpy frame(w, &QQuickWindow::frameSwapped);
    w->update();
    frame.wait(5000);
    // The centre is mapped to scene coordinates, which are the window coordinates mouseClick
    // expects: an unscaled item of 100 by 40 at (20, 10) is clicked at (70, 30).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// A default QSettings finds its storage by the organisation and application names, so these must
// be set before the call.
void setService(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(ServiceConfig::group());
    settings.setValue(key, value);
    settings.endGroup();
    // Writes the value out at once, so that it does not wait for a later turn of the event loop.
    settings.sync();
}

// With no known location, value(0) gives an empty string and the path starts at /user_setting.
QString settingFile()
{
    return QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).value(0) + "/user_setting/setting.xml";
}

// Stands in for Qt's own message output while the window goes away. Script errors in QML arrive as
// warnings, so they are recognised by their text. Critical and fatal messages are printed here
// because nothing else prints them while this handler is installed.
void recordShutdownErrors(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (run.watchShutdown && (message.contains("TypeError") || message.contains("ReferenceError")))
        run.shutdownScriptErrors << message;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A release newer than the simulated gimbal's 7.8.1, with its image.
const QByteArray kImage = ":020000040800F2\n:10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n";

// Needs a server that already listens, because the download address is built from its base URL.
// The version is chosen well: 7.10.0 is newer than 7.8.1 by number but sorts before it as text, so
// a plain string comparison would miss it.
void serveNewerRelease(LocalHttpServer &server)
{
    const QJsonObject release{
        {"tag_name", "v7.10.0"},
        {"body", "Smoother pan.\r\nFaster start."},
        {"assets",
         QJsonArray{QJsonObject{{"name", "WrenU_7.10.0.hex"},
                                {"browser_download_url", server.baseUrl() + "/download/WrenU_7.10.0.hex"}}}}};
    // The path is what the service settings in main add up to: the base ending in /repos/, then
    // Korvel/, then the repository of the model.
    server.routeBody("/repos/Korvel/WrenU-Firmware/releases/latest", QJsonDocument(release).toJson(),
                     "application/json");
    server.routeBody("/download/WrenU_7.10.0.hex", kImage);
    // Answers the reachability probe, which main points at the server's root.
    server.routeBody("/", "<html>reachable</html>", "text/html");
}

} // namespace

// Start, connect and load the parameters as a user does.
class Connecting : public QObject
{
    Q_OBJECT
protected:
    std::unique_ptr<UiDriver> ui;

    // A failing QVERIFY only leaves this helper, but the failure is recorded for the initTestCase
    // that called it, and Qt Test then skips the remaining slots.
    void connectToTheGimbal()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY2(DesktopRun::reach(*ui, DesktopRun::Point::ParametersReady),
                 "never reached the dashboard with all parameters");
    }

    // Takes the name under which QML expressions know the dialog, such as usr_dialog_modesettings.
    // clickDialogButton wants the object name instead, here modeSettingsDialog.
    QString dialogTitle(const QString &dialog) { return ui->eval(dialog + "._title").toString(); }
    // A button of one dialog (several dialogs have an "EXIT").
    bool clickDialogButton(const QString &dialog, const QString &label)
    {
        QQuickItem *button = nullptr;
        UiDriver::waitFor(
            [&] {
                // Dialog, panel and button are looked up afresh on each try, so a dialog that
                // appears only during the wait is found as well. While any of them is missing the
                // condition stays false.
                QQuickItem *d = ui->item(dialog);
                auto *panel = d ? d->property("panel").value<QQuickItem *>() : nullptr;
                button = findIn(d, "dialogButton_" + label);
                // Scaled in: a button of a dialog still growing is not where it will be.
                return button && button->isVisible() && button->isEnabled() && panel && panel->scale() == 1.0;
            },
            10000);
        if (!button)
            return false;
        clickIn(ui->window(), button);
        return true;
    }
};

// The order of the slots matters. The manual release check must come before autoCheckIsStored,
// which disables its button, and the preference stored there is what the second start depends on.
// Closing the window comes last.
class UiMonitor : public Connecting
{
    Q_OBJECT
private slots:
    void initTestCase() { connectToTheGimbal(); }

    void monitorFollowsTheDeltas()
    {
        QVERIFY(ui->click("menuMonitor"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("monitorChart") != nullptr; }, 10000));
        QQuickItem *chart = ui->item("monitorChart");
        // The pen moves with the buffer refreshes once the zero lines are drawn.
        QVERIFY(UiDriver::waitFor([&] { return chart->property("ticks").toInt() >= 10; }, 10000));
        // Each readout shows its axis' deviation as decoded, with three decimals.
        const ImuTelemetry *imu = run.session->gimbal()->imu();
        // Pairs each readout with a function rather than a number, because the deviation keeps
        // changing and has to be read anew on every try.
        const QList<QPair<QString, std::function<double()>>> axes = {{"deltaTilt", [imu] { return imu->tiltDelta(); }},
                                                                     {"deltaRoll", [imu] { return imu->rollDelta(); }},
                                                                     {"deltaPan", [imu] { return imu->panDelta(); }}};
        for (const auto &axis : axes) {
            // Kept outside the lambda so that a failure can print the last text seen.
            QString last;
            const bool follows = UiDriver::waitFor(
                [&] {
                    last = ui->read(axis.first, "text").toString();
                    // Half a unit of the third decimal is the most that rounding may cost: 0.1234
                    // shown as "0.123" is 0.0004 off and passes. A tiny negative value must not be
                    // shown as "-0.000".
                    return !last.startsWith("-0.000") && last.count('.') == 1 && last.section('.', 1).size() == 3
                        && std::abs(last.toDouble() - axis.second()) <= 0.0005;
                },
                10000);
            QVERIFY2(follows, qPrintable(axis.first + ": " + last));
        }
        // The plotted point is the clamped deviation, 40 pixels per unit above or below its zero line.
        const int zero = qRound(ui->eval("layoutInfor._height_unit_lv1").toDouble());
        QVERIFY(UiDriver::waitFor(
            [&] {
                QVariant y;
                // Functions written in QML take and return QVariant when called from C++. Series 0
                // is tilt.
                QMetaObject::invokeMethod(chart, "plotY", Q_RETURN_ARG(QVariant, y), Q_ARG(QVariant, 0));
                const double d = qBound(-1.0, imu->tiltDelta(), 1.0);
                // Screen y grows downwards, so a positive deviation is subtracted: 0.25 lies 10
                // pixels above the zero line, and 1.7 is clamped to 1 and lies 40 above it.
                return y.toInt() == zero - qRound(d * 40);
            },
            10000));
        // One segment per series and tick since the sweep began, none drawn again.
        QVERIFY(UiDriver::waitFor([&] { return chart->property("_x").toInt() > 5; }, 10000));
        // With _x at 6 there must be 3 * 5 = 15 segments. A chart that redrew its whole line on
        // each tick would count far more.
        QCOMPARE(chart->property("segments").toInt(), 3 * (chart->property("_x").toInt() - 1));
        // However many, one scene node per series draws them.
        QQuickItem *pen = findIn(chart, "chartPen");
        QVERIFY(pen);
        QVERIFY(UiDriver::waitFor([&] { return pen->property("nodes").toInt() == 3; }, 10000));
        // The newest tilt segment is on screen where the chart put it, in the tilt colour.
        const int column = chart->property("_x").toInt();
        // Rows are whole pixels: the point's row is its y rounded down.
        const int lastY = int(std::floor(chart->property("_last").toList().value(0).toDouble()));
        // Column and row were read before this, because the grab finishes later and the chart may
        // have moved on by then.
        const QSharedPointer<QQuickItemGrabResult> grab = chart->grabToImage();
        QVERIFY(grab);
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        // The signal may already have been caught by the spy, and waiting for a second one would
        // then time out.
        QVERIFY(ready.count() > 0 || ready.wait(5000));
        const QImage picture = grab->image();
        QCOMPARE(picture.pixelColor(column, lastY), QColor("lime"));

        // The diagnostic sub-page shows the encoders; its label takes the click like the switch.
        QQuickItem *label = findIn(ui->item("monitorSwitch"), "switchRight");
        QVERIFY(label);
        clickIn(ui->window(), label);
        QVERIFY(UiDriver::waitFor([&] { return ui->item("encoderTILT") != nullptr; }, 10000));
        // The switch back is clicked further down, so the sub-page is left to finish growing
        // first.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("monitorSubPage", "scale").toDouble() == 1.0; }, 10000));
        QVERIFY(UiDriver::waitFor(
            [&] {
                // Text and session value are compared on each try, since the encoder may move
                // between two reports.
                return ui->read("encoderTILT", "text").toString()
                    == QString::number(run.session->gimbal()->encoders()->tilt(), 'f', 2);
            },
            10000));
        // Debug values 1 to 4 come with DEBUG, value 8 is the load of the
        // gimbal's SYS_STATUS (the virtual gimbal reports 160 to 200).
        for (int row = 1; row <= 4; ++row)
            QVERIFY(UiDriver::waitFor(
                [&] { return ui->read("diagnostic" + QString::number(row), "text").toString() != "---"; }, 10000));
        QCOMPARE(ui->read("diagnostic5", "_header").toString(), QStringLiteral("DEBUG 8"));
        QString load;
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         load = ui->read("diagnostic5", "text").toString();
                         return load != "---";
                     },
                     10000),
                 "debug value 8 never came");
        // The load is a whole number shown with two decimals, such as "173.00"; other decimals
        // would mean it had been scaled on the way.
        QVERIFY2(QRegularExpression("^\\d+\\.00$").match(load).hasMatch(), qPrintable(load));
        QVERIFY2(load.toDouble() >= 160 && load.toDouble() <= 200, qPrintable(load));
        // The sub-pages replace each other: the chart must be gone while the diagnostic page is
        // shown.
        QVERIFY(ui->item("monitorChart") == nullptr);
        clickIn(ui->window(), findIn(ui->item("monitorSwitch"), "switchTrack"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("monitorChart") != nullptr; }, 10000));
        // Leaves the chart page at full size for the next case, which starts from it.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("monitorSubPage", "scale").toDouble() == 1.0; }, 10000));
    }

    void chartsWindowSetsTheRawImuRate()
    {
        // The charts window is a QObject below the main window and not an item in its scene, so
        // findIn would not reach it.
        auto *charts = ui->window()->findChild<QQuickWindow *>("chartsWindow");
        QVERIFY(charts);
        QVERIFY(!charts->isVisible());
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("chartsFullScreen"); }, 10000));
        // Once the sub-page has scaled in, as a user sees it.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("monitorSubPage", "scale").toDouble() == 1.0; }, 10000));
        QVERIFY(ui->click("chartsFullScreen"));
        QVERIFY2(UiDriver::waitFor([&] { return charts->isVisible(); }, 10000),
                 qPrintable(ui->eval("mainWindow.chartsWindowShown").toString()));
        QVERIFY(UiDriver::waitFor([&] { return findIn(charts->contentItem(), "updateFrequency") != nullptr; }, 10000));

        // Type 25 into the frequency box and confirm it.
        QQuickItem *spin = findIn(charts->contentItem(), "updateFrequency");
        // 10 per second is the starting rate, an interval of 100 ms. The 25 typed below makes it
        // 1000 / 25 = 40 ms.
        QCOMPARE(spin->property("value").toInt(), 10);
        // Emptied so that the log checks below see only what this case caused.
        run.sim->log().clear();
        clickIn(charts, spin);
        // Selects the old number, so that the digits replace it instead of being added to "10".
        QTest::keyClick(charts, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(charts, Qt::Key_2);
        QTest::keyClick(charts, Qt::Key_5);
        QTest::keyClick(charts, Qt::Key_Return);
        QVERIFY2(UiDriver::waitFor([&] { return run.sim->gimbal()->streamInterval(27) == 40; }, 10000),
                 qPrintable(QString::number(run.sim->gimbal()->streamInterval(27))));
        // Reaching the rate is not enough: the request for 40 ms must have gone out exactly once,
        // not once per key or redraw.
        QVERIFY(run.sim->log().lines().filter("REQUEST_DATA_STREAM").filter("stream=27 interval=40").size() == 1);
        QQuickItem *screen = findIn(charts->contentItem(), "realTimeCharts");
        QVERIFY(screen);
        // The chart draws at the pace of the data, so its tick has to follow the new interval.
        QCOMPARE(screen->property("tickInterval").toInt(), 40);
        QQuickItem *tiltChart = findIn(charts->contentItem(), "chartTilt");
        QVERIFY(UiDriver::waitFor([&] { return tiltChart->property("ticks").toInt() >= 5; }, 10000));

        // Closed by the window system, then opened again from the monitor.
        charts->close();
        QVERIFY(UiDriver::waitFor([&] { return !charts->isVisible(); }, 10000));
        // The flag must follow a close that came from the window system. If it stayed true, the
        // button in the monitor would have no change to make and the window could not be opened
        // again.
        QVERIFY(!ui->eval("mainWindow.chartsWindowShown").toBool());
        // Nothing is drawn while hidden.
        QVERIFY(!screen->property("drawing").toBool());
        QVERIFY(!tiltChart->property("running").toBool());
        // The gimbal is back at the raw-IMU rate of every connection.
        QVERIFY2(UiDriver::waitFor([&] { return run.sim->gimbal()->streamInterval(27) == 100; }, 10000),
                 qPrintable(QString::number(run.sim->gimbal()->streamInterval(27))));
        // The space after 27 keeps out streams whose number merely begins with it. The list cannot
        // be empty, as the request for 40 ms has been logged since the clear.
        const QStringList asked = run.sim->log().lines().filter("REQUEST_DATA_STREAM").filter("stream=27 ");
        QVERIFY2(asked.last().contains("interval=100"), qPrintable(asked.join('\n')));
        // Read while the window is hidden and the chart stands still, to compare with after the
        // reopening.
        const int ticks = tiltChart->property("ticks").toInt();
        QVERIFY(ui->click("chartsFullScreen"));
        QVERIFY(UiDriver::waitFor([&] { return charts->isVisible(); }, 10000));
        // The box keeps the user's 25 although the gimbal went back to 100 ms in between.
        QCOMPARE(spin->property("value").toInt(), 25);
        // More than three further ticks show that the chart is running again, not just finishing a
        // last one.
        QVERIFY(UiDriver::waitFor([&] { return tiltChart->property("ticks").toInt() > ticks + 3; }, 10000));
        charts->close();
        QVERIFY(UiDriver::waitFor([&] { return !charts->isVisible(); }, 10000));
    }

    void informationPageShowsTheGimbal()
    {
        QVERIFY(ui->click("menuInfo"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("infoFirmware") != nullptr; }, 10000));
        const GimbalModel &model = run.sim->config().model;
        // The wait compares with the simulator's own text, the check after it with a literal, so
        // an error shared by both sides would still show.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("infoFirmware", "text").toString() == model.firmwareText(); },
                                  10000));
        QCOMPARE(ui->read("infoFirmware", "text").toString(), QStringLiteral("7.8.1 - Official"));
        QCOMPARE(ui->read("infoModel", "text").toString(), QStringLiteral("WREN U"));
        QCOMPARE(ui->read("infoVersion", "text").toString(), QStringLiteral("Version 1.4.9.6"));
        // The six numbers of the id are spread over two lines. For 1 to 6 the first reads "1 - 2 -
        // 3 -", with a dash left at its end, and the second "4 - 5 - 6".
        const QString low =
            QStringLiteral("%1 - %2 - %3 -").arg(model.uniqueId[0]).arg(model.uniqueId[1]).arg(model.uniqueId[2]);
        const QString high =
            QStringLiteral("%1 - %2 - %3").arg(model.uniqueId[3]).arg(model.uniqueId[4]).arg(model.uniqueId[5]);
        QVERIFY(UiDriver::waitFor([&] { return ui->read("infoUdidLow", "text").toString() == low; }, 10000));
        QCOMPARE(ui->read("infoUdidHigh", "text").toString(), high);
    }

    void checkReleaseWithoutInternet()
    {
        // A probe address where nothing listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // Changed while the application runs, so the check has to read the address when it starts,
        // not once at start-up.
        setService("ReachabilityProbe", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->item("checkReleaseButton")->isEnabled() && ui->item("autoCheckSwitch")->isEnabled(); },
            10000));
        QVERIFY(ui->click("checkReleaseButton"));
        QCOMPARE(dialogTitle("usr_dialog_check_latest_firmware"), QStringLiteral("Checking for latest firmware."));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("latestFirmwareText", "text").toString().startsWith("No internet connection."); },
            15000));
        QCOMPARE(ui->read("latestFirmwareText", "text").toString(),
                 QStringLiteral("No internet connection.\nDouble check the Internet connection then try again."));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("usr_dialog_check_latest_firmware.panel.scale").toDouble() == 1.0; }, 10000));
        QVERIFY(clickDialogButton("latestFirmwareDialog", "EXIT"));
        QVERIFY(
            UiDriver::waitFor([&] { return !ui->eval("usr_dialog_check_latest_firmware.visible").toBool(); }, 10000));
    }

    void autoCheckIsStored()
    {
        // Holds only in a fresh home folder. A file left by an earlier run would hide whether the
        // click writes one.
        QVERIFY(!QFile::exists(settingFile()));
        QVERIFY(ui->click("autoCheckSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("layoutInfor._firm_update_auto_check").toBool(); }, 10000));
        // Opened as soon as the flag is seen, so the file must be complete by then.
        QFile file(settingFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        // Switching on the check must leave automatic downloading off.
        QVERIFY2(xml.contains("Auto_checking=\"true\"") && xml.contains("Auto_downloading=\"false\""), xml.constData());
        // CHECK RELEASE is for a manual check only.
        QVERIFY(!ui->item("checkReleaseButton")->isEnabled());
    }

    void homeReturnChangesOnlyItsBit()
    {
        // Reads the value the virtual gimbal holds, not the tool's copy, so the checks see what
        // really arrived.
        auto joy = [] { return int(run.sim->gimbal()->parameters().value(kJoyAxisIndex)); };
        QCOMPARE(joy(), kJoyAxisStart);
        // The switches show the tool's copy, which therefore has to match before they are judged.
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("Gimbal.param('JOY_AXIS').rawValue").toInt() == kJoyAxisStart; }, 10000));
        QVERIFY(ui->click("modeSettings"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_modesettings.panel.scale").toDouble() == 1.0; },
                                  10000));
        QCOMPARE(dialogTitle("usr_dialog_modesettings"), QStringLiteral("MODE SETTINGS"));
        QVERIFY(!ui->read("homeReturnSwitch", "_status").toBool());
        QVERIFY(ui->read("panAxisSwitch", "_status").toBool());
        QVERIFY(ui->click("homeReturnSwitch"));
        // 0x54 with bit 3 added is 0x5C; a lost neighbour bit would give some other value and
        // fail.
        QVERIFY2(UiDriver::waitFor([&] { return joy() == (kJoyAxisStart | 0x08); }, 10000),
                 qPrintable(QString::number(joy(), 16)));
        // The read-back brings the gimbal's value to the switch.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("homeReturnSwitch", "_status").toBool(); }, 10000));
        QVERIFY(ui->click("homeReturnSwitch"));
        QVERIFY(UiDriver::waitFor([&] { return joy() == kJoyAxisStart; }, 10000));
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("homeReturnSwitch", "_status").toBool(); }, 10000));

        // A gimbal that keeps its value: the switch goes back to where the
        // gimbal is, and the parameter says why.
        FaultPlan refusing;
        // From here the gimbal receives the write but keeps its old value, so the tool can learn
        // of it only by reading back.
        refusing.refuseWrites = true;
        run.sim->setFaultPlan(refusing);
        QVERIFY(ui->click("homeReturnSwitch"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("Gimbal.param('JOY_AXIS').state === GimbalParameter.Refused").toBool(); }, 10000));
        // With the numbers filled in, the message says the gimbal did not take 92 and keeps 84.
        QCOMPARE(ui->eval("Gimbal.param('JOY_AXIS').reason").toString(),
                 QStringLiteral("The gimbal did not take JOY_AXIS = %1; it keeps %2.")
                     .arg(kJoyAxisStart | 0x08)
                     .arg(kJoyAxisStart));
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("homeReturnSwitch", "_status").toBool(); }, 10000));
        QCOMPARE(joy(), kJoyAxisStart);
        // A default plan has no faults, so the gimbal takes writes again.
        run.sim->setFaultPlan(FaultPlan());
        QVERIFY(clickDialogButton("modeSettingsDialog", "CLOSE"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("usr_dialog_modesettings.visible").toBool(); }, 10000));
    }

    void closeTheWindow()
    {
        // Close on the connection page, whose bindings read the session.
        QVERIFY(ui->click("menuConnection"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("pageTitle", "text").toString() == "CONNECT"; }, 10000));
        // Set before close(), as main counts a run without a close request as failed.
        run.closeRequested = true;
        ui->window()->close();
    }
};

// The second start: the stored preference checks once after the parameters
// loaded, against a release server with a newer release.
class UiSecondStart : public Connecting
{
    Q_OBJECT
private slots:
    // The stored preference must be there before connecting, because the automatic check follows
    // the parameter load. Without the file there would be nothing to test.
    void initTestCase()
    {
        QVERIFY(QFile::exists(settingFile()));
        connectToTheGimbal();
    }

    void automaticCheckOffersTheNewerFirmware()
    {
        // No button was pressed: the dialog must open by itself.
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_check_latest_firmware.isOpen").toBool(); }, 10000));
        QVERIFY2(
            UiDriver::waitFor(
                [&] { return dialogTitle("usr_dialog_check_latest_firmware") == "Your firmware was out of date."; },
                15000),
            qPrintable(ui->read("latestFirmwareText", "text").toString()));
        // The release notes were sent with "\r\n" and are shown with "\n" alone.
        QCOMPARE(ui->read("latestFirmwareText", "text").toString(),
                 QStringLiteral("Latest firmware: 7.10.0\n\n Smoother pan.\nFaster start.\n\n\nDo you want to download "
                                "latest firmware ?"));
        // Counted on the server, so a second check running unseen behind the dialog would be
        // noticed.
        QCOMPARE(run.server->requestsFor("/repos/Korvel/WrenU-Firmware/releases/latest").size(), 1);
        QVERIFY(clickDialogButton("latestFirmwareDialog", "DOWNLOAD"));
        QVERIFY(UiDriver::waitFor(
            [&] { return dialogTitle("usr_dialog_check_latest_firmware") == "Latest firmware downloaded."; }, 10000));
        const QString stored = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
            + "/DownloadedFirmware/WrenU_7.10.0.hex";
        QFile image(stored);
        QVERIFY2(image.open(QIODevice::ReadOnly), qPrintable(stored));
        // Compared byte for byte, since a changed line ending would already make it a different
        // file.
        QCOMPARE(image.readAll(), kImage);
        QCOMPARE(ui->eval("layoutInfor._firmware_path").toString(), stored);
        QVERIFY(clickDialogButton("latestFirmwareDialog", "UPGRADE"));
        // The upgrade screens take the downloaded file (and clear the request).
        QVERIFY(UiDriver::waitFor([&] { return ui->item("menuUpgrade")->property("checked").toBool(); }, 10000));
        QCOMPARE(ui->eval("mainDashboard._current_page").toString(), ui->eval("layoutInfor._page_upgrade").toString());
    }

    // Calls the check directly instead of loading the parameters again. It must return false, open
    // no dialog and leave the server's count at the single request of the case before.
    void onlyOncePerRun()
    {
        // The end of another parameter load runs the same check: it does nothing now.
        QVERIFY(ui->eval("layoutInfor._check_update").toBool());
        QVERIFY(!ui->eval("firmwareAutoCheck.checkNow()").toBool());
        QVERIFY(!ui->eval("usr_dialog_check_latest_firmware.isOpen").toBool());
        QCOMPARE(run.server->requestsFor("/repos/Korvel/WrenU-Firmware/releases/latest").size(), 1);
        run.closeRequested = true;
        ui->window()->close();
    }
};

int main(int argc, char *argv[])
{
    // The marker is recognised only as the last argument.
    const bool second = argc > 1 && QByteArray(argv[argc - 1]) == "--second-start";
    // Hides the marker from Qt Test, which would stop at an option it does not know.
    if (second)
        --argc;
    DesktopRun app;
    // Created in prepare but owned here, so it goes on answering until the application has quit.
    std::unique_ptr<LocalHttpServer> server;
    // Everything the application reads at its start has to be in place before this returns: the
    // routes, the service addresses and the gimbal's JOY_AXIS. Returning false reports that the
    // run cannot go on.
    app.prepare = [&] {
        server = std::make_unique<LocalHttpServer>();
        if (!server->listen()) {
            std::fprintf(stderr, "FAIL: no local server\n");
            return false;
        }
        serveNewerRelease(*server);
        setService("ReleasesApiBase", server->baseUrl() + "/repos/");
        setService("RepositoryOwner", "Korvel/");
        setService("ReachabilityProbe", server->baseUrl() + "/");
        app.sim()->gimbal()->parameters().setValue(kJoyAxisIndex, kJoyAxisStart);
        return true;
    };
    int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.server = server.get();
        run.sim = app.sim();
        int failed = 0;
        if (second)
            failed = QTest::qExec(new UiSecondStart, argc, argv);
        else
            failed = QTest::qExec(new UiMonitor, argc, argv);
        // Script errors while the window goes away (the quit follows the close).
        qInstallMessageHandler(recordShutdownErrors);
        // Turns warnings on for every category, as a category switched off would keep its script
        // errors from the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("*.warning=true"));
        run.watchShutdown = true;
        app.closeRequested = run.closeRequested;
        // A window that was never closed counts as one more failure.
        return failed + (run.closeRequested ? 0 : 1);
    });
    run.watchShutdown = false;
    // Null brings back Qt's default handler.
    qInstallMessageHandler(nullptr);
    for (const QString &e : run.shutdownScriptErrors) {
        std::fprintf(stderr, "FAIL: at shutdown: %s\n", qPrintable(e));
        ++failures;
    }
    // Only the first start runs another one, which keeps the program from starting itself for
    // ever. After a failure it is left out, as the stored preference may be missing.
    if (!second && failures == 0) {
        // The next start, same home folder, with the preference stored by this one.
        const QByteArray command = "'" + QByteArray(argv[0]) + "' --second-start";
        // Brings out this run's buffered output before the child writes to the same place.
        std::fflush(stdout);
        // Anything but 0 counts, whether the child could not be started or reported failures of
        // its own.
        if (std::system(command.constData()) != 0) {
            std::fprintf(stderr, "FAIL: the second start\n");
            ++failures;
        }
    }
    std::printf("%s: %s\n", failures ? "FAIL" : "PASS",
                second ? "second start" : "monitor, charts, information, mode settings");
    return failures ? 1 : 0;
}

#include "tst_ui_monitor.moc"
