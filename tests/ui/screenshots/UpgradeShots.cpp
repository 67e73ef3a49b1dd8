// Upgrade screens: the release list, the manual page mid-flash and with a
// camera-module image, and the latest-firmware dialog in the states a user
// meets. Last of all: the flash is left failed, the gimbal in its bootloader.
#include "ShotAreas.h"
#include "ShotRig.h"

#include "firmware/BootloaderFlasher.h"
#include "settings/ServiceConfig.h"
#include "sim/GimbalSimulator.h"
#include "support/HexFixtures.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUrl>

namespace {

// Goes from steps that leave the gimbal alone to the one that cannot be taken back: dialogs,
// release list, refresh, package question, camera module, and last the flash. Pages are driven by
// script through mainDashboard.pageLoader.item, so the upgrade page has to stay open throughout; a
// step that leaves it would break the ones after.
void upgradeShots(ShotRig &rig)
{
    UiDriver &ui = rig.ui();
    GimbalSimulator &sim = rig.sim();
    BootloaderFlasher *flasher = rig.flasher();
    // The rig may have been made without a flasher. That is recorded and the area ends before any
    // file is written.
    if (!rig.expect(flasher != nullptr, "the flasher"))
        return;
    // No stand-in for the reset lines: the gimbal enters its bootloader on the
    // flasher's first synchronisation byte.
    const GimbalModel &m = sim.gimbal()->model();
    // The path ends in a slash, because release folder names are appended to it directly.
    const QString repo = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
        + "/user_firmware/WrenU-Firmware/";
    const QString hex = TestEnv::tempRoot() + "/shots-firmware.hex";
    HexFixtures::srecCatHex({{0x08000000, HexFixtures::pattern(200 * 1024, 3)}}, hex, nullptr);
    // Built from the simulated model's own version, so the list holds the same, a newer and an
    // older release. For 7.8.2 the folders start with v7.8.2, v7.10.0 and v7.7.0.
    const QStringList releases = {
        QString("v%1.%2.%3_Official_2024-01-10").arg(m.firmwareX).arg(m.firmwareY).arg(m.firmwareZ),
        QString("v%1.%2.0_Beta_2024-03-02").arg(m.firmwareX).arg(m.firmwareY + 2),
        QString("v%1.%2.0_Official_2023-06-20").arg(m.firmwareX).arg(m.firmwareY - 1)};
    for (const QString &r : releases) {
        QDir().mkpath(repo + r);
        // Every release gets the same image. QFile::copy does not overwrite, so a file left by an
        // earlier run stays in place.
        QFile::copy(hex, repo + r + "/fw.hex");
    }

    // The latest-firmware dialog in the states a user meets, without a release server.
    rig.openPage("menuUpgrade", "screenUpgrade");
    const QStringList states = {"ask_4_download", "downloading", "downloaded", "checking_failed_no_internet",
                                "checking_failed"};
    // The version and notes are set once and serve all five states.
    ui.eval("usr_dialog_check_latest_firmware._latest = [7, 10, 0];"
            "usr_dialog_check_latest_firmware._notes = '- Smoother pan follow\\n- Faster start-up\\n- Fixes'");
    for (const QString &state : states) {
        rig.atEverySize(
            "dialog-latest-firmware-" + state,
            [&] {
                return ui.eval("usr_dialog_check_latest_firmware.isOpen").toBool()
                    && ui.eval("usr_dialog_check_latest_firmware._state").toString() == state;
            },
            [&] {
                // Runs after every resize, so the state is put back even if the dialog has moved
                // on. The dialog is opened only if it is not open yet, and the progress is set
                // last, so it holds 42 whatever _go() did to it.
                ui.eval(QStringLiteral(
                            "usr_dialog_check_latest_firmware._go('%1');"
                            "if (!usr_dialog_check_latest_firmware.isOpen) usr_dialog_check_latest_firmware.open();"
                            "usr_dialog_check_latest_firmware._progress = 42")
                            .arg(state));
            });
    }
    ui.eval("usr_dialog_check_latest_firmware.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_check_latest_firmware.visible").toBool(); }, 3000),
               "the latest-firmware dialog to close");

    ui.eval("mainDashboard.pageLoader.item.openAuto()");
    // Three folders were made, so autoRow_2, counting from 0, is the last row; waiting for it
    // keeps a half-filled list out of the picture.
    rig.atEverySize("6-upgrade-auto-list",
                    [&] { return rig.shownInFull("screenUpgradeAuto") && ui.item("autoRow_2") != nullptr; });

    // The flash dialog names the release it writes and shows its notes.
    {
        // Goes to the second entry, the highest version of the three. The inner block destroys the
        // QFile, which closes it and writes the text out before the page is opened again.
        QFile note(repo + releases.at(1) + "/ReleaseNote.txt");
        if (note.open(QIODevice::WriteOnly))
            note.write("- Smoother pan follow\r\n- Faster start-up\r\n- Fixes the drift after a restart");
    }
    // The list was first opened before the note existed, so the page is left and entered again to
    // have it read afresh.
    ui.eval("mainDashboard.pageLoader.item.backToEntry(); mainDashboard.pageLoader.item.openAuto()");
    rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("screenUpgradeAuto") && ui.item("autoRow_2"); }, 5000),
               "the release list again");
    // Acts on the first row as a click on it would, which opens the flash dialog. The dialog is
    // then closed without starting a flash.
    ui.eval("var a = mainDashboard.pageLoader.item.subLoader.item; a.act(a._rows[0])");
    rig.atEverySize("dialog-firmware-flash", [&] { return rig.shownInFull("usr_dialog_firmware_flash"); });
    ui.eval("usr_dialog_firmware_flash.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_firmware_flash.visible").toBool(); }, 3000),
               "the flash dialog to close");

    // A catalogue refresh that cannot reach the server says so at once.
    {
        // listen() without a port takes a free one from the system. Once the server is closed
        // nothing answers there, so a connection is refused at once rather than running into a
        // timeout.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        // Has to be stored before _start() below, so that the refresh goes to the dead local port
        // and not to a real server.
        QSettings().setValue(ServiceConfig::group() + "/ReleasesApiBase",
                             QString("http://127.0.0.1:%1/repos/").arg(port));
    }
    ui.eval("usr_dialog_firmware_pull._show_pull(Gimbal.modelCode); usr_dialog_firmware_pull._start()");
    // The dialog alone is not enough: the picture waits for the message, which comes only after
    // the request has failed.
    rig.atEverySize("dialog-firmware-pull-unreachable", [&] {
        return rig.shownInFull("usr_dialog_firmware_pull")
            && ui.read("pullText", "text").toString().contains("cannot be reached");
    });
    ui.eval("usr_dialog_firmware_pull.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_firmware_pull.visible").toBool(); }, 3000),
               "the refresh dialog to close");

    // After a package: its profile question, one clear choice each way.
    ui.eval("usr_dialog_firmware_zipinfo._show_zip('- Faster follow mode', 'wren.xml', '/nowhere/wren.xml');"
            "usr_dialog_firmware_zipinfo._go('profile')");
    // Only the question is pictured. The dialog is closed without either choice, so no profile is
    // loaded from here.
    rig.atEverySize("dialog-package-profile", [&] { return rig.shownInFull("usr_dialog_firmware_zipinfo"); });
    ui.eval("usr_dialog_firmware_zipinfo.close()");
    rig.expect(UiDriver::waitFor([&] { return !ui.eval("usr_dialog_firmware_zipinfo.visible").toBool(); }, 3000),
               "the package dialog to close");

    ui.eval("mainDashboard.pageLoader.item.backToEntry(); mainDashboard.pageLoader.item.openManual()");
    rig.expect(UiDriver::waitFor([&] { return rig.shownInFull("screenUpgradeManual"); }, 5000), "the manual upgrade");
    // A corrupt file is refused when chosen.
    const QString bad = HexFixtures::writeFile(
        "shots-corrupt.hex", ":020000040800F2\n:10000000000102030405060708090A0B0C0D0E0F00\n:00000001FF\n");
    // An Intel HEX record ends in a checksum that brings the sum of its bytes to 0 modulo 256. The
    // second record adds up to 0x88 and would need 0x78, but it ends in 00. The page is given a
    // file URL, not a plain path.
    ui.eval(QStringLiteral("mainDashboard.pageLoader.item.subLoader.item.fileAccepted('%1', '')")
                .arg(QUrl::fromLocalFile(bad).toString()));
    rig.atEverySize("upgrade-manual-refused", [&] {
        return rig.shownInFull("screenUpgradeManual")
            && ui.read("manualStatus", "text").toString().startsWith("Cannot upgrade");
    });

    // The camera module: an image chosen, sent, refused by the module, taken.
    const QString bin = HexFixtures::writeFile("shots-camera.bin", HexFixtures::pattern(400 * 220, 8));
    // The image is handed over only once the module is known to be there, as the camera button
    // awaited below depends on it.
    rig.expect(UiDriver::waitFor([&] { return ui.eval("moduleUpgradeFlow.modulePresent").toBool(); }, 10000),
               "the camera module to show itself");
    ui.eval(QStringLiteral("mainDashboard.pageLoader.item.subLoader.item.fileAccepted('%1', '')")
                .arg(QUrl::fromLocalFile(bin).toString()));
    rig.atEverySize("upgrade-manual-camera-ready",
                    [&] { return rig.shownInFull("screenUpgradeManual") && ui.item("manualCamUpgrade")->isEnabled(); });
    // A fresh plan, so refusing writes is its only departure from the defaults. It must be in
    // force before camUpgrade() starts sending.
    FaultPlan refusing;
    refusing.refuseWrites = true;
    sim.setFaultPlan(refusing);
    ui.eval("mainDashboard.pageLoader.item.subLoader.item.camUpgrade()");
    rig.atEverySize("upgrade-manual-camera-failed", [&] { return rig.shownInFull("camOutcome"); });
    // Back to the default plan before the second try, which would otherwise be refused like the
    // first.
    sim.setFaultPlan(FaultPlan());
    ui.eval("mainDashboard.pageLoader.item.subLoader.item.leaveCamOutcome()");
    // Leaving the outcome must have taken effect before the next start, so the flow is asked
    // whether it can start again.
    rig.expect(UiDriver::waitFor([&] { return ui.eval("moduleUpgradeFlow.canStart").toBool(); }, 3000),
               "the camera upgrade to be ready again");
    ui.eval("mainDashboard.pageLoader.item.subLoader.item.camUpgrade()");
    // Waits for some progress, so the pictures show a transfer that is under way and not its first
    // moment.
    rig.expect(UiDriver::waitFor([&] { return ui.eval("moduleUpgradeFlow.progress").toInt() >= 5; }, 30000),
               "the camera upgrade to reach 5 %");
    // The transfer keeps running while the window goes through the sizes. It has to last until the
    // final one, because a size reached after the end finds busy false and is reported.
    rig.atEverySize("upgrade-manual-camera-sending", [&] {
        return rig.shownInFull("screenUpgradeManual") && ui.eval("moduleUpgradeFlow.busy").toBool();
    });
    // Up to 90 seconds, since the rest of the image still has to be sent.
    rig.expect(UiDriver::waitFor([&] { return ui.eval("moduleUpgradeFlow.stateName").toString() == "done"; }, 90000),
               "the camera upgrade to end");
    rig.atEverySize("upgrade-manual-camera-done", [&] { return rig.shownInFull("camOutcome"); });
    // Left without DONE, which would go on to the settings page.
    ui.eval("moduleUpgradeFlow.dismiss()");

    // Replaces the camera image with the gimbal firmware made at the start.
    ui.eval(QStringLiteral("mainDashboard.pageLoader.item.subLoader.item.fileAccepted('%1', '')")
                .arg(QUrl::fromLocalFile(hex).toString()));
    // The confirmation is closed and upgrade() called directly. The wait for it to go is not
    // recorded if it fails; the mid-flash picture would then show the dialog.
    ui.eval("usr_dialog_confirm_upgrade.close()");
    UiDriver::waitFor([&] { return !ui.eval("usr_dialog_confirm_upgrade.visible").toBool(); }, 3000);
    ui.eval("mainDashboard.pageLoader.item.subLoader.item.upgrade()");
    // The silence below must not begin before this point, or the bar would stop short of the 30 %
    // the picture is meant to show.
    rig.expect(UiDriver::waitFor([&] { return flasher->progressBar() >= 30; }, 30000), "the flash to reach 30 %");
    // Hold the flash where it is while the pictures are taken: a silent
    // bootloader leaves it to the no-progress watch, where a NACK ends it at
    // once after the retries.
    sim.serial()->bootloader().setSilentAfterWrites(0);
    rig.atEverySize("7-upgrade-manual-mid-flash", [&] { return rig.shownInFull("screenUpgradeManual"); });
    // Lifted only after the last size is taken; until then the bar has to stay where it is.
    sim.serial()->bootloader().setSilentAfterWrites(-1);
}

// 90 is above the order of the other areas, so none of them has to work with the gimbal left in
// its bootloader.
const bool upgrade = ShotAreas::add({"upgrade", 90, nullptr, &upgradeShots});

} // namespace
