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
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// ---- Settings page: every tuning sub-page and a calibration dialog, at the
// default and at the smallest window size.
static void tuningShots(UiDriver &ui, const std::function<void(const QString &)> &shot)
{
    const QList<QSize> sizes = {QSize(1000, 750), QSize(720, 540)};
    for (const QSize &size : sizes) {
        ui.window()->resize(size);
        UiDriver::waitFor([] { return false; }, 500);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ui.click("menuSettings");
        const QStringList pages = {"STIFFNESS", "FOLLOW", "IMU", "ROTATION", "MOTOR"};
        for (const QString &p : pages) {
            ui.click("settingsMenu_" + p);
            shot("settings-" + p.toLower() + tag);
        }
        ui.click("settingsMenu_STIFFNESS");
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
    }
    ui.window()->resize(1000, 750);
}

int main(int argc, char *argv[])
{
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + "/screenshots";
    QDir().mkpath(out);
    int saved = 0;
    std::unique_ptr<GimbalSimulator> sim;
    StartupHooks hooks;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        for (QObject *o : backend)
            if (auto *p = qobject_cast<v_serialport *>(o))
                p->setAutoConnectInterval(2500);
        SimConfig config;
        config.serial = true;
        config.registerExtraPort = true;
        sim = std::make_unique<GimbalSimulator>();
        QString error;
        if (!sim->start(config, &error)) {
            std::fprintf(stderr, "ui_screenshots: virtual gimbal: %s\n", qPrintable(error));
            QTimer::singleShot(0, [] { QCoreApplication::exit(2); });
            return;
        }
        QTimer::singleShot(0, [&] {
            UiDriver ui(engine);
            auto shot = [&](const char *name) {
                UiDriver::waitFor([] { return false; }, 600);
                const QString path = out + "/" + name + ".png";
                if (ui.window()->grabWindow().save(path)) {
                    std::printf("saved %s\n", qPrintable(path));
                    ++saved;
                }
            };
            UiDriver::waitFor([] { return false; }, 800);
            shot("1-search-splash");
            UiDriver::waitFor([&] { return !ui.eval("mainWindow.is_flashing").toBool(); }, 40000);
            shot("2-device-selection");
            ui.click("deviceConnectButton");
            UiDriver::waitFor([&] { return ui.eval("mainDashboard.scale").toDouble() == 1.0; }, 5000);
            UiDriver::waitFor([] { return false; }, 700);
            UiDriver::waitFor([&] { return ui.eval("mainDashboard.progressBar.done").toBool(); }, 20000);
            shot("3-dashboard");
            ui.eval("systemStatusDialog._can_open = true; systemStatusDialog.open()");
            shot("4-motor-status-dialog");
            ui.eval("systemStatusDialog.close()");
            tuningShots(ui, [&](const QString &name) { shot(qPrintable(name)); });
            ui.window()->close();
        });
    };
    const int code = runOstraDesktop(argc, argv, hooks);
    if (sim)
        sim->stop();
    return code == 0 && saved >= 4 ? 0 : 1;
}
