// The upgrade screens through the real application, in-process and
// offscreen, against the virtual gimbal on a pseudo-terminal (with its
// camera module) and a local HTTP server playing the appcast and the
// releases API: the application-update dialog, a HEX file flashed into the
// virtual gimbal's bootloader and the gimbal back with its heartbeat,
// refused files, a bootloader that answers NACK, a gimbal that stays silent
// after the flash, a firmware package with its change log and profile, the
// local release list with its refresh and its flash dialog, and a camera
// module image.
#include "firmware/UpgradeController.h"
#include "firmware/ModuleFirmwareUpdater.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "settings/ServiceConfig.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/HexFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnv.h"
#include "support/UiDriver.h"
#include "support/ZipFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// A helper's failed check ends the test function too.
#define STEP(call)                                                                                                     \
    do {                                                                                                               \
        call;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

namespace {

// Start address of the images that makeHex() writes, and the address from which the tests read the
// flash back. The flip test adds its offset to it, so its expected message text, 0x08001234,
// changes if this value does.
constexpr quint32 kFlash = 0x08000000;

// What main() hands to the test class, which is built without arguments. The pointers are
// borrowed: main() fills them inside app.exec() just before the tests run, and they must not be
// deleted or used before that. httpPort is the exception and is set earlier, since the settings
// and the server both need it before the application starts.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    BootloaderFlasher *flasher = nullptr;
    ModuleFirmwareUpdater *camera = nullptr;
    GimbalSimulator *sim = nullptr;
    LocalHttpServer *http = nullptr;
    quint16 httpPort = 0;
};

// One global instance, so that free functions such as appcast() and lambdas without a capture can
// reach it.
Run run;

// A free loopback port, for the appcast address the application reads at start.
quint16 freePort()
{
    // Binding to port 0 makes the kernel pick an unused port, and getsockname() then tells which
    // one it was. The socket is closed before returning, because the HTTP server has to bind the
    // same port later. The result is 0 when a call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

QByteArray appcast(const QString &version)
{
    const QJsonObject platform{{"latest-version", version},
                               {"download-url", QString("http://127.0.0.1:%1/get/OstraSetup.deb").arg(run.httpPort)},
                               {"changelog", "Changes of " + version}};
    return QJsonDocument(QJsonObject{{"updates", QJsonObject{{"linux", platform}}}}).toJson();
}

// Gives the file URL form that the QML side works with. choose() puts the result between single
// quotes in a script, so the path must not contain a single quote.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class UiUpgrade : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;
    // The HTTP route reads this at each request, so a test changes the next answer by assigning it
    // before it presses the button; the route need not be registered again.
    QString m_appcastBody;

    // Looks the page up on each call and gives null while it is not loaded. Leaving the page
    // destroys the item, so hold the pointer only as long as the test stays there.
    QQuickItem *manual() const { return ui->item("screenUpgradeManual"); }
    QString manualStatus() const { return ui->read("manualStatus", "text").toString(); }
    bool menuUsable() const
    {
        // All three must hold for the user to have the interface back: no firmware write marked as
        // running, the menu enabled, and the dashboard not blocked by a dialog. Tests check it
        // after failures as well as successes, because a flash that ends badly must release the
        // interface too.
        return !ui->eval("mainWindow.isWritingFirmware").toBool() && ui->item("menuMonitor")->isEnabled()
            && ui->eval("mainDashboard.enabled").toBool();
    }

    // A left click once the item is shown and enabled.
    bool press(const QString &name, int timeoutMs = 5000)
    {
        // The item is looked up again on each poll, since the page or dialog holding it may still
        // be loading. A timeout gives false without clicking, so wrap the call in QVERIFY to make
        // the test stop there.
        const bool ready = UiDriver::waitFor(
            [&] {
                QQuickItem *i = ui->item(name);
                return i && ui->isShown(name) && i->isEnabled();
            },
            timeoutMs);
        return ready && ui->click(name);
    }
    // A dialog button, once its dialog has scaled in.
    bool pressDialog(const QString &dialog, const QString &button, int timeoutMs = 5000)
    {
        // The scale has to be exactly 1.0, because a click during the opening animation can miss
        // the button. This wait and the one in press() each get the full timeout, so with the
        // default of 5000 a failing call can take about 10 seconds.
        if (!UiDriver::waitFor([&] { return ui->eval(dialog + ".panel.scale").toDouble() == 1.0; }, timeoutMs))
            return false;
        return press(button, timeoutMs);
    }

    // Closed and scaled out: its backdrop no longer takes the clicks.
    bool gone(const QString &dialog)
    {
        // Waits on visible and not on isOpen, because a dialog that is already closing still
        // covers the page until its animation ends.
        return UiDriver::waitFor([&] { return !ui->eval(dialog + ".visible").toBool(); }, 3000);
    }

    // Brings the upgrade entry page up from wherever the application is: from one of its sub pages
    // it goes back, from another screen it uses the menu. A QVERIFY in here returns from this
    // helper only, so callers must wrap it in STEP to stop as well.
    void openUpgradeEntry()
    {
        if (ui->item("screenUpgrade") && ui->item("screenUpgrade")->property("_in_sub_page").toBool())
            ui->eval("mainDashboard.pageLoader.item.backToEntry()");
        if (!ui->item("screenUpgrade")) {
            QVERIFY(press("menuUpgrade"));
            QVERIFY(UiDriver::waitFor([&] { return ui->item("screenUpgrade") != nullptr; }, 3000));
        }
        // Pages scale in; clicks land once they are in place.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("pageLoader")->scale() == 1.0; }, 3000));
        // The serial link is in upgrade mode for as long as this screen is open. recover() relies
        // on the other half of that rule and waits for the mode to end after it has left the
        // screen.
        QVERIFY(run.serial->isUpgradeMode());
    }

    // Opens the manual page by the buttons a user would press, starting from the entry page. Call
    // it through STEP, and call recover() first if an earlier case may have left a fault or a
    // dialog behind.
    void openManual()
    {
        STEP(openUpgradeEntry());
        QVERIFY(press("upgradeFirmware"));
        QVERIFY(press("upgradeManual"));
        // If the page does not appear, the message shows the chosen sub page, the loader's source
        // and whether the application-update dialog is in the way.
        QVERIFY2(
            UiDriver::waitFor([&] { return manual() != nullptr; }, 3000),
            qPrintable(ui->eval("mainDashboard.pageLoader.item._firmware_choice + ' ' + "
                                "mainDashboard.pageLoader.item.subLoader.source + ' ' + usr_dialog_update_app.visible")
                           .toString()));
        QQuickItem *m = manual();
        // Set on the page object itself, which is gone once the page is left, so it has to be set
        // again on each opening.
        m->setProperty("_reset_ms", 300);
    }

    // Selects a file the way the file dialog hands it over.
    void choose(const QString &path)
    {
        // Calls the page's fileAccepted with the file and its folder, both as URLs, so no test has
        // to operate the file dialog. The folder is what the HEX test later finds in
        // layoutInfor._firmware_folder.
        ui->eval(QStringLiteral("mainDashboard.pageLoader.item.subLoader.item.fileAccepted('%1', '%2')")
                     .arg(fileUrl(path), fileUrl(QFileInfo(path).absolutePath())));
    }

    // Checks and confirms the cable reminder that follows the choice of a usable HEX or ZIP file.
    // Refused files do not raise it, and the camera image test goes on without this call. Until it
    // is confirmed the page below takes no clicks, so it must come before the UPGRADE button is
    // pressed.
    void dismissUnplug()
    {
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_confirm_upgrade.isOpen").toBool(); }, 3000));
        QCOMPARE(ui->eval("usr_dialog_confirm_upgrade._title").toString(), QStringLiteral("UNPLUG RC"));
        QCOMPARE(ui->eval("usr_dialog_confirm_upgrade._content").toString(),
                 QStringLiteral("Please unplug SBUS / SPEKTRUM / PPM cable before upgrading!"));
        // Below the unplug box the dashboard is disabled until OK.
        QVERIFY(!ui->eval("mainDashboard.enabled").toBool());
        QVERIFY(pressDialog("usr_dialog_confirm_upgrade", "upgradeBoxButton_OK"));
        QVERIFY(gone("usr_dialog_confirm_upgrade"));
    }

    // Back to a connected gimbal with its parameters read, whatever the last case left.
    void recover()
    {
        // The simulated faults go first: a silent gimbal would send no heartbeat, and the waits
        // for the connection further down would run out.
        run.sim->setSilent(false);
        run.sim->serial()->setBootloaderNack(0);
        // Dialogs are closed before the menu is used, since the backdrop of one still open would
        // take the click. Closing one that is not open does no harm here, so the list need not
        // match what the last case did.
        for (const char *d : {"usr_dialog_firmware_flash", "usr_dialog_firmware_pull", "usr_dialog_firmware_zipinfo",
                              "usr_dialog_confirm_upgrade", "usr_dialog_update_app"}) {
            ui->eval(QString(d) + ".close()");
            QVERIFY(gone(d));
        }
        if (ui->item("screenUpgrade")) {
            // The menu stays disabled during a write, so this also waits for the last case to let
            // go of it.
            QVERIFY(UiDriver::waitFor([&] { return ui->item("menuSettings")->isEnabled(); }, 5000));
            QVERIFY(press("menuSettings"));
        }
        QVERIFY(UiDriver::waitFor([&] { return !run.serial->isUpgradeMode(); }, 3000));
        // A failed verify leaves the gimbal in its bootloader, so a connected session alone is not
        // enough; the simulator must have left the bootloader too. Only then can the parameter
        // read below complete.
        QVERIFY2(UiDriver::waitFor(
                     [&] { return run.session->isSystemConnected() && !run.sim->serial()->inBootloader(); }, 20000),
                 "the gimbal did not come back");
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 30000));
    }

    // Writes the image as a HEX file starting at kFlash into the temporary folder and returns its
    // path. An empty string means that the file could not be made.
    QString makeHex(const QString &name, const QByteArray &image)
    {
        const QString path = TestEnv::tempRoot() + "/" + name;
        QString error;
        if (!HexFixtures::srecCatHex({{kFlash, image}}, path, &error))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        // Created here and not in a constructor, because it needs the engine of the running
        // application.
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.flasher && run.camera && run.sim && run.http);
        // Skipping in initTestCase() skips the whole class, not just this function.
        if (HexFixtures::srecCat().isEmpty())
            QSKIP("srec_cat (Debian's srecord) is needed for the HEX files");
        // The handler builds each answer from m_appcastBody at the time of the request, which lets
        // one route serve both the installed and the newer version.
        run.http->route("/appcast.json", [this](const LocalHttpServer::Request &) {
            LocalHttpServer::Response r;
            r.body = m_appcastBody.toUtf8();
            r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            return r;
        });
        // Points the releases client at the local server. The routes that the release list test
        // registers start with the same /repos/ prefix, so the two have to change together.
        QSettings().setValue(ServiceConfig::group() + "/ReleasesApiBase", run.http->baseUrl() + "/repos/");

        // Start-up is taken in two steps so that the model name can be checked on the found device
        // before connecting. The parameters are awaited as well, because the first cases do not
        // call recover().
        QVERIFY2(DesktopRun::reach(*ui, DesktopRun::Point::Found), "no gimbal found");
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceModelName", "text").toString() == "WREN U"; }, 5000));
        QVERIFY(DesktopRun::reach(*ui, DesktopRun::Point::Connected));
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 30000));
    }

    void applicationUpdateDialog()
    {
        STEP(openUpgradeEntry());
        QCOMPARE(ui->read("upgradeThisApp", "_header").toString(), QStringLiteral("UPGRADE THIS APP"));
        const QString installed = QCoreApplication::applicationVersion();

        // The installed version first: the address has not reported an update, so a later check fetches again.
        m_appcastBody = QString::fromUtf8(appcast(installed));
        QVERIFY(press("upgradeThisApp"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_update_app.isOpen").toBool(); }, 2000));
        QCOMPARE(ui->eval("usr_dialog_update_app._title").toString(), QStringLiteral("New version app OstraDesktop"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("appUpdateHeadline", "text").toString() == "This is the latest version"; }, 10000));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("appUpdateLatest", "text").toString() == "Latest Version: " + installed; }, 5000));
        // With nothing newer on offer the UPGRADE button must be off, while CANCEL still closes
        // the dialog.
        QVERIFY(!ui->item("appUpdateButton_UPGRADE")->isEnabled());
        QVERIFY(pressDialog("usr_dialog_update_app", "appUpdateButton_CANCEL"));
        QVERIFY(gone("usr_dialog_update_app"));

        // This version must stay above the application's own, or the headline will not change to
        // the new-version text.
        m_appcastBody = QString::fromUtf8(appcast("1.4.9.7"));
        QVERIFY(press("upgradeThisApp"));
        QVERIFY2(
            UiDriver::waitFor(
                [&] { return ui->read("appUpdateHeadline", "text").toString() == "New Version Available!"; }, 10000),
            qPrintable(ui->read("appUpdateHeadline", "text").toString()));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->read("appUpdateLatest", "text").toString() == "Latest Version: 1.4.9.7"; }, 5000));
        QCOMPARE(ui->read("appUpdateInstalled", "text").toString(), "Current Version: " + installed);
        QCOMPARE(ui->read("appUpdateChangelog", "text").toString(), QStringLiteral("Changes of 1.4.9.7"));
        QVERIFY(ui->item("appUpdateButton_UPGRADE")->isEnabled());
        QVERIFY(pressDialog("usr_dialog_update_app", "appUpdateButton_CANCEL"));
        QVERIFY(gone("usr_dialog_update_app"));
        QVERIFY(ui->eval("mainDashboard.enabled").toBool());
    }

    void manualHexFlashesAndTheGimbalComesBack()
    {
        // 41060 bytes: 40 full KiB and 100 more, so the image does not end on a round boundary and
        // the comparison below covers a short tail too.
        const QByteArray image = HexFixtures::pattern(40 * 1024 + 100, 7);
        const QString hex = makeHex("manual.hex", image);
        QVERIFY(!hex.isEmpty());
        // Fills the flash with a known value first, so that a later match with the image proves
        // this run wrote it.
        run.sim->serial()->bootloader().fillFlash(char(0x5A));

        STEP(openManual());
        QCOMPARE(manualStatus(), QStringLiteral("Browse to select hex or zip file"));
        QVERIFY(!ui->item("manualUpgrade")->isEnabled());
        // Verifying is on by default. The checks on the verify progress further down rely on that,
        // as nothing here switches it on.
        QVERIFY(ui->read("verifySwitch", "_status").toBool());

        // BROWSE opens the file dialog with its three filters.
        QVERIFY(press("manualBrowse"));
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("mainDashboard.pageLoader.item.subLoader.item.fileDialog.visible").toBool(); },
            3000));
        QCOMPARE(ui->eval("mainDashboard.pageLoader.item.subLoader.item.fileDialog.title").toString(),
                 QStringLiteral("Please choose a file"));
        QCOMPARE(ui->eval("mainDashboard.pageLoader.item.subLoader.item.fileDialog.nameFilters").toStringList(),
                 (QStringList{"Hex file (*.hex)", "Zip file (*.zip)", "CAM (*.bin)"}));
        ui->eval("mainDashboard.pageLoader.item.subLoader.item.fileDialog.close()");

        choose(hex);
        STEP(dismissUnplug());
        QCOMPARE(manualStatus(), QStringLiteral("Press UPGRADE button to continue"));
        QCOMPARE(ui->read("manualPath", "text").toString(), hex);
        QCOMPARE(ui->eval("layoutInfor._firmware_folder").toString(), fileUrl(QFileInfo(hex).absolutePath()));

        QList<int> progress;
        bool verifySeen = false;
        // These handlers write to local variables by reference while their context object, the
        // test class, lives on. They therefore have to be disconnected before the function
        // returns, or a flash in a later case would write to dead variables.
        QMetaObject::Connection c1 = connect(run.flasher, &BootloaderFlasher::progressBarChanged, this,
                                             [&](int p) { progress << p; });
        // Reads the verify bar at the moment the flasher reports its end. A value above 0 shows
        // that the verify came before that report and not after it.
        QMetaObject::Connection c2 = connect(run.flasher, &BootloaderFlasher::finishUpgrading, this, [&] {
            verifySeen = manual() && manual()->property("_verify_progress").toInt() > 0;
        });
        // What the two lines say in each step, read as the step begins.
        auto *flow = run.engine->rootContext()->contextProperty("upgradeFlow").value<UpgradeController *>();
        QVERIFY(flow);
        QMap<QString, QString> linesByStep;
        // Records both text lines under the name of the state just entered, for example "Erasing
        // memory... | Erasing memory..." under "erasing". Texts this short-lived could be missed
        // by polling. A state entered twice keeps the later text.
        QMetaObject::Connection c3 = connect(flow, &UpgradeController::stateChanged, this, [&] {
            linesByStep.insert(flow->stateName(), manualStatus() + " | " + ui->read("manualErase", "text").toString());
        });
        QVERIFY(press("manualUpgrade"));
        // Checked right after the click and without waiting: the write lock must already be in
        // place, so that there is no moment in which the user could leave the page.
        QVERIFY2(ui->eval("mainWindow.isWritingFirmware").toBool(), qPrintable(manualStatus()));
        QVERIFY(!ui->item("menuMonitor")->isEnabled());
        QVERIFY2(UiDriver::waitFor([&] { return manualStatus() == "Upgraded successfully"; }, 60000),
                 qPrintable(manualStatus()));
        disconnect(c1);
        disconnect(c2);
        disconnect(c3);
        QCOMPARE(linesByStep.value("erasing"), QStringLiteral("Erasing memory... | Erasing memory..."));
        // Once written to, the memory is no longer being erased.
        QCOMPARE(linesByStep.value("writing"), QStringLiteral("Upgrading firmware... | Memory erased"));

        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // Success stands over full bars, never beside a 0 %.
        QCOMPARE(manual()->property("_progress").toInt(), 100);
        QCOMPARE(run.sim->serial()->bootloader().flashAt(kFlash, image.size()), image);
        // QObject::property() gives an invalid value for an unknown property, so the verify checks
        // apply only to a flasher that has this setting.
        if (run.flasher->property("verifyAfterWrite").isValid()) {
            QVERIFY2(verifySeen, "the flash was verified before the restart");
            QCOMPARE(manual()->property("_verify_progress").toInt(), 100);
        }
        // The heartbeat is back: the gimbal left its bootloader and started again.
        QVERIFY(!run.sim->serial()->inBootloader());
        QVERIFY(run.session->isSystemConnected());
        QVERIFY(menuUsable());
        // The hex flow ends on the settings page, with the parameters read again.
        QVERIFY2(UiDriver::waitFor([&] { return ui->item("menuSettings")->property("checked").toBool(); }, 5000),
                 "the settings page follows the upgrade");
        QVERIFY(!run.serial->isUpgradeMode());
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 30000));
        // A real click on another page shows that the menu answers again, beyond merely being
        // enabled.
        QVERIFY(press("menuMonitor"));
        QVERIFY(ui->item("menuMonitor")->property("checked").toBool());
    }

    void refusedFilesSayWhyAndEraseNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray(":00000001FF\n") << "holds no data";
        QTest::newRow("bad checksum") << QByteArray(
            ":020000040800F2\n:10000000000102030405060708090A0B0C0D0E0F00\n:00000001FF\n")
                                      << "line 2";
    }
    void refusedFilesSayWhyAndEraseNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // The row's tag goes into the file name with its spaces replaced, so "bad checksum"
        // becomes refused-bad_checksum.hex and each row has its own file.
        const QString path = HexFixtures::writeFile(
            QString("refused-%1.hex").arg(QTest::currentDataTag()).replace(' ', '_'), text);
        // Earlier cases have already erased flash and written to the log, so both are compared
        // with their size before this case and not with zero.
        const int erasedBefore = run.sim->serial()->bootloader().erasedUnits().size();
        const int logBefore = run.sim->log().lines().size();
        STEP(openManual());
        choose(path);
        // Said when the file is chosen: no unplug reminder, nothing to start.
        QVERIFY2(manualStatus().startsWith("Cannot upgrade: "), qPrintable(manualStatus()));
        QVERIFY2(manualStatus().contains(reason), qPrintable(manualStatus()));
        QVERIFY(!ui->eval("usr_dialog_confirm_upgrade.isOpen").toBool());
        QVERIFY(!ui->item("manualUpgrade")->isEnabled());
        ui->click("manualUpgrade"); // a disabled button: nothing starts
        QCOMPARE(run.sim->serial()->bootloader().erasedUnits().size(), erasedBefore);
        QVERIFY(!run.sim->serial()->inBootloader());
        // Looks only at the lines added since the start of the case. A single mention of the
        // bootloader would mean that the refused file still caused traffic to the gimbal.
        for (const QString &line : run.sim->log().lines().mid(logBefore))
            QVERIFY2(!line.contains("bootloader", Qt::CaseInsensitive), qPrintable(line));
        QVERIFY(menuUsable());
        QVERIFY(ui->item("manualBrowse")->isEnabled());
        QVERIFY(!ui->item("manualUpgrade")->isEnabled());
    }

    void bootloaderNackEndsInAReportedFailure()
    {
        STEP(recover());
        const QString hex = makeHex("nack.hex", HexFixtures::pattern(8 * 1024, 11));
        STEP(openManual());
        choose(hex);
        STEP(dismissUnplug());
        // Set just before the start, so that choosing the file runs normally and the refusal meets
        // the write itself.
        run.sim->serial()->setBootloaderNack(7); // BootloaderEmulator::NackWriteData
        QVERIFY(press("manualUpgrade"));
        // The flasher gives up after its retries and says so; the screen's own
        // stall watch is the fallback when nothing is reported at all.
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         const QString s = manual()->property("_state").toString();
                         return s == "failed" || s == "stalled";
                     },
                     40000),
                 qPrintable(manualStatus()));
        QCOMPARE(manual()->property("_state").toString(), QStringLiteral("failed"));
        QVERIFY2(manualStatus().startsWith("Upgrade failed: "), qPrintable(manualStatus()));
        QVERIFY(menuUsable());
        QVERIFY(ui->item("manualBrowse")->isEnabled());
        // Cleared here so that the following cases start with a bootloader that accepts data;
        // recover() clears it too, for when this case stops early.
        run.sim->serial()->setBootloaderNack(0);
    }

    void flippedByteFailsTheVerifyAtItsAddress()
    {
        STEP(recover());
        // 0x08000000 + 0x1234 = 0x08001234. The offset has to lie inside the image, here 8 KiB or
        // 0x2000 bytes, or the altered byte would not be part of what is verified.
        const quint32 weak = kFlash + 0x1234;
        const QString hex = makeHex("flip.hex", HexFixtures::pattern(8 * 1024, 19));
        STEP(openManual());
        QVERIFY(ui->read("verifySwitch", "_status").toBool());
        // The switch on the page and the flasher's own setting are checked separately, since a
        // switch that shows "on" proves nothing about what the flasher will do.
        QVERIFY(run.flasher->property("verifyAfterWrite").toBool());
        choose(hex);
        STEP(dismissUnplug());
        run.sim->serial()->bootloader().setFlipAfterWrite(weak);
        QVERIFY(press("manualUpgrade"));
        QVERIFY2(UiDriver::waitFor([&] { return manual()->property("_state").toString() == "failed"; }, 40000),
                 qPrintable(manualStatus()));
        // Put back before the checks that follow, because recover() resets the refusals and the
        // silence but not this.
        run.sim->serial()->bootloader().setFlipAfterWrite(-1);
        QVERIFY2(manualStatus().contains("verify") && manualStatus().contains("0x08001234"),
                 qPrintable(manualStatus()));
        QVERIFY(menuUsable());
        QVERIFY(ui->item("manualBrowse")->isEnabled());
        // The gimbal was not started on a bad image: it is still in its bootloader.
        QVERIFY(run.sim->serial()->inBootloader());
    }

    void silentGimbalAfterFlashIsReported()
    {
        STEP(recover());
        const QByteArray image = HexFixtures::pattern(6 * 1024, 13);
        const QString hex = makeHex("silent.hex", image);
        STEP(openManual());
        choose(hex);
        STEP(dismissUnplug());
        // The gimbal goes silent only when the flasher reports its end. Any earlier and the flash
        // itself would fail; this way the image is complete, as the comparison below shows, and
        // just the heartbeat is missing. main() sets the heartbeat wait to 8000 ms, which leaves
        // ample room within the 60 seconds allowed here.
        QMetaObject::Connection c = connect(run.flasher, &BootloaderFlasher::finishUpgrading, this,
                                            [] { run.sim->setSilent(true); });
        QVERIFY(press("manualUpgrade"));
        QVERIFY2(UiDriver::waitFor([&] { return manual()->property("_state").toString() == "failed"; }, 60000),
                 qPrintable(manualStatus()));
        disconnect(c);
        QVERIFY(manualStatus().contains("did not answer"));
        QCOMPARE(run.sim->serial()->bootloader().flashAt(kFlash, image.size()), image);
        QVERIFY(menuUsable());
        run.sim->setSilent(false);
    }

    void packageShowsItsChangeLogAndLoadsItsProfileWhenReady()
    {
        STEP(recover());
        const QString folder = TestEnv::tempRoot() + "/pkg";
        QDir().mkpath(folder);
        const QByteArray image = HexFixtures::pattern(5 * 1024, 17);
        const QString hex = makeHex("pkg-image.hex", image);
        QFile f(hex);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const float pitchBefore = run.sim->gimbal()->parameters().value(ParameterSet::indexOf("PITCH_P"));
        // Picks a value that differs from the present one, 43 if it is already 42 and 42
        // otherwise, so that finding it afterwards proves the profile was written.
        const int pitch = int(pitchBefore) == 42 ? 43 : 42;
        const QByteArray profile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OstraProfiles>\n"
                                   "    <Params Index=\"PITCH_P\" Value=\""
            + QByteArray::number(pitch)
            + "\"/>\n"
              "    <Params Index=\"ROLL_P\" Value=\"31\"/>\n</OstraProfiles>\n";
        // The folder name inside the archive must equal the name of the ZIP file without its
        // extension, as the entries below do.
        const QString zip = folder + "/WrenU_v7.9.0.zip";
        // A package unpacks into a folder named after it.
        QVERIFY(ZipFixtures::writeZip(zip,
                                      {{"WrenU_v7.9.0/firmware.hex", f.readAll()},
                                       {"WrenU_v7.9.0/wren.xml", profile},
                                       {"WrenU_v7.9.0/ReleaseNote.txt", "Faster follow mode.\nFixed drift."}}));

        // No profile write goes out before the parameters are read again after
        // the flash; the load starts only with them ready.
        QQuickItem *zipInfo = ui->item("usr_dialog_firmware_zipinfo");
        QVERIFY(zipInfo);
        int writes = 0, earlyWrites = 0;
        bool readyAtLoad = false;
        // Counts the parameter writes that reach the simulator and sorts out those arriving
        // outside the loading and loaded steps. Watching the receiving side catches a write
        // whichever part of the application sent it. The handler uses local variables, so it is
        // disconnected before the function ends.
        QMetaObject::Connection c = connect(&run.sim->log(), &ReceiveLog::lineAdded, this, [&](const QString &line) {
            if (!line.contains("PARAM_SET"))
                return;
            ++writes;
            const QString step = zipInfo->property("_step").toString();
            if (step != "loading" && step != "loaded")
                ++earlyWrites;
        });
        STEP(openManual());
        choose(zip);
        STEP(dismissUnplug());
        QVERIFY(press("manualUpgrade"));
        // With a package the flow ends in this dialog, so the test waits for it and not for the
        // success text on the page.
        QVERIFY2(UiDriver::waitFor([&] { return ui->eval("usr_dialog_firmware_zipinfo.isOpen").toBool(); }, 60000),
                 qPrintable(manualStatus()));
        QCOMPARE(run.sim->serial()->bootloader().flashAt(kFlash, image.size()), image);
        QCOMPARE(ui->eval("usr_dialog_firmware_zipinfo._title").toString(), QStringLiteral("CHANGE LOG!"));
        QVERIFY(ui->read("zipInfoText", "text").toString().contains("Faster follow mode."));
        QVERIFY(pressDialog("usr_dialog_firmware_zipinfo", "zipInfoButton_NEXT"));
        QCOMPARE(ui->eval("usr_dialog_firmware_zipinfo._title").toString(), QStringLiteral("GIMBAL PROFILE!"));
        QVERIFY(press("zipInfoButton_YES"));
        // YES may be pressed while the parameters are still being read, so the step can take a
        // while to change. The readiness is sampled in the same poll that first sees "loading".
        // "load_failed" ends this wait as well, so that a failed load is reported by the text
        // check below without a long delay.
        QVERIFY(UiDriver::waitFor(
            [&] {
                const QString step = zipInfo->property("_step").toString();
                if (step == "loading" && !readyAtLoad)
                    readyAtLoad = run.session->paramsReadyToSet() && run.session->isSystemConnected();
                return step == "loading" || step == "loaded" || step == "load_failed";
            },
            60000));
        QVERIFY2(UiDriver::waitFor(
                     [&] { return ui->read("zipInfoText", "text").toString() == "Load profile success ... !"; }, 60000),
                 qPrintable(ui->read("zipInfoText", "text").toString()));
        disconnect(c);
        QCOMPARE(int(run.sim->gimbal()->parameters().value(ParameterSet::indexOf("PITCH_P"))), pitch);
        QCOMPARE(int(run.sim->gimbal()->parameters().value(ParameterSet::indexOf("ROLL_P"))), 31);
        // The profile holds two parameters, so fewer than two writes would mean that one of them
        // was not sent.
        QVERIFY(writes >= 2);
        QCOMPARE(earlyWrites, 0);
        QVERIFY2(readyAtLoad, "the profile was loaded before the parameters were ready");
        QVERIFY(press("zipInfoButton_OK"));
        QVERIFY(gone("usr_dialog_firmware_zipinfo"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("menuSettings")->property("checked").toBool(); }, 3000));
        QVERIFY(menuUsable());
    }

    void autoListsLocalReleasesAndRefreshes()
    {
        STEP(recover());
        const GimbalModel &m = run.sim->gimbal()->model();
        // Both names derive from the simulated gimbal's own version. For a gimbal at 1.2.3 they
        // start with v1.2.3, which must be listed as CURRENT, and v1.4.0, which must be offered as
        // an upgrade.
        const QString current =
            QString("v%1.%2.%3_Official_2024-01-10").arg(m.firmwareX).arg(m.firmwareY).arg(m.firmwareZ);
        const QString newer = QString("v%1.%2.%3_Official_2024-03-02").arg(m.firmwareX).arg(m.firmwareY + 2).arg(0);
        // The folder from which the application lists its local releases. Each release is a folder
        // of its own with a HEX file and a note, and the version shown is taken from the folder
        // name.
        const QString repo = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0)
            + "/user_firmware/WrenU-Firmware/";
        const QByteArray image = HexFixtures::pattern(4 * 1024, 23);
        for (const QString &name : {current, newer}) {
            QDir().mkpath(repo + name);
            QString error;
            QVERIFY(HexFixtures::srecCatHex({{kFlash, image}}, repo + name + "/fw.hex", &error));
            QFile note(repo + name + "/ReleaseNote.txt");
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(("Notes of " + name).toUtf8());
        }

        STEP(openUpgradeEntry());
        QVERIFY(press("upgradeFirmware"));
        QVERIFY(press("upgradeAuto"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("autoRow_1") != nullptr; }, 3000));
        // Cuts the version out of the folder name: in "v1.4.0_Official_..." the underscore is at
        // index 6, so mid(1, 5) gives "1.4.0". The newest release comes first.
        QCOMPARE(ui->read("autoRow_0", "version").toString(), newer.mid(1, newer.indexOf('_') - 1));
        QCOMPARE(ui->read("autoRow_0", "action").toString(), QStringLiteral("UPGRADE"));
        QCOMPARE(ui->read("autoRow_1", "action").toString(), QStringLiteral("CURRENT"));
        QVERIFY(!ui->item("autoAction_1")->isEnabled());
        QVERIFY(ui->read("autoModelLine", "text").toString().contains("Releases: 2"));
        QVERIFY2(ui->read("autoModelLine", "text").toString().startsWith("Model: WREN U "),
                 qPrintable(ui->read("autoModelLine", "text").toString()));

        // A model whose repository is not there is said at once, with a retry.
        LocalHttpServer::Response missing;
        missing.status = 404;
        missing.body = "{\"message\": \"Not Found\"}";
        run.http->route("/repos/Korvel/WrenU-Firmware/releases", missing);
        QVERIFY(press("autoRefresh"));
        QVERIFY(pressDialog("usr_dialog_firmware_pull", "pullButton_OK"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("pullText", "text").toString().contains("HTTP 404"); }, 10000),
                 qPrintable(ui->read("pullText", "text").toString()));
        QVERIFY(ui->item("pullButton_RETRY")->isEnabled());

        // REFRESH pulls the newest releases from the (local) releases API.
        const QString tag = QString("v%1.%2.%3_Beta").arg(m.firmwareX + 1).arg(0).arg(1);
        run.http->routeBody(
            "/repos/Korvel/WrenU-Firmware/releases",
            QJsonDocument(QJsonArray{QJsonObject{{"tag_name", tag},
                                                 {"prerelease", false},
                                                 {"body", "Pulled notes"},
                                                 {"assets",
                                                  QJsonArray{QJsonObject{{"name", "fw.hex"},
                                                                         {"browser_download_url",
                                                                          run.http->baseUrl() + "/files/pulled.hex"},
                                                                         {"updated_at", "2024-05-01T08:00:00Z"}}}}}})
                .toJson(),
            "application/json");
        // An end record alone is enough, as this file is just downloaded and listed. The flash
        // below uses the local release.
        run.http->routeBody("/files/pulled.hex", QByteArray(":00000001FF\n"));
        QVERIFY(press("pullButton_RETRY"));
        QVERIFY2(UiDriver::waitFor(
                     [&] { return ui->read("pullText", "text").toString() == "Download firmware is done !"; }, 20000),
                 qPrintable(ui->read("pullText", "text").toString()));
        QVERIFY(press("pullButton_ACCEPT"));
        QVERIFY(gone("usr_dialog_firmware_pull"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("autoRow_2") != nullptr; }, 3000));
        QCOMPARE(ui->read("autoRow_0", "version").toString(), QString("%1.0.1").arg(m.firmwareX + 1));

        // The flash dialog on the newer local release.
        run.sim->serial()->bootloader().fillFlash(char(0x33));
        // Row 1 and no longer row 0: the pulled release has taken the first place and moved the
        // newer local one down.
        QVERIFY(press("autoAction_1"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_firmware_flash.isOpen").toBool(); }, 2000));
        QCOMPARE(ui->eval("usr_dialog_firmware_flash._title").toString(), QStringLiteral("FIRMWARE."));
        // The dialog names the release it writes and shows its notes.
        const QString flashText = ui->read("flashNoteText", "text").toString();
        QVERIFY2(flashText.startsWith(QString("Upgrade to firmware v%1.%2.0").arg(m.firmwareX).arg(m.firmwareY + 2)),
                 qPrintable(flashText));
        QVERIFY2(flashText.contains("Notes of " + newer), qPrintable(flashText));
        // A refused write is offered again under a readable label.
        run.sim->serial()->setBootloaderNack(7); // BootloaderEmulator::NackWriteData
        QVERIFY(pressDialog("usr_dialog_firmware_flash", "flashButton_UPGRADE"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("flashButton_TRY AGAIN"); }, 60000),
                 qPrintable(ui->read("flashStatus", "text").toString()));
        QVERIFY(!ui->item("flashButton_TRY_AGIAN"));
        // Must be cleared before the button is pressed, since the second attempt goes to the same
        // bootloader from the same dialog.
        run.sim->serial()->setBootloaderNack(0);
        QVERIFY(press("flashButton_TRY AGAIN"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("flashStatus", "text").toString() == "Flash successfully!"; },
                                   60000),
                 qPrintable(ui->read("flashStatus", "text").toString()));
        QCOMPARE(ui->read("flashProgress", "value").toInt(), 100);
        QCOMPARE(run.sim->serial()->bootloader().flashAt(kFlash, image.size()), image);
        QVERIFY(run.session->isSystemConnected());
        QVERIFY(press("flashButton_DONE"));
        QVERIFY(gone("usr_dialog_firmware_flash"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("menuSettings")->property("checked").toBool(); }, 3000));
        QVERIFY(menuUsable());
    }

    // The camera upgrade says how it ended and waits for the user's button:
    // a refusal by the module stays on the page with its reason, the same
    // image then goes through, and DONE leads to the settings page.
    void cameraUpgradeSaysHowItEnded()
    {
        STEP(recover());
        // 6 * 220 + 37 = 1357 bytes, so the length is not a multiple of 220 and the image has an
        // uneven tail that the module must also receive.
        const QByteArray bin = HexFixtures::pattern(6 * 220 + 37, 29);
        const QString path = HexFixtures::writeFile("camera.bin", bin);
        STEP(openManual());
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("manualCamUpgrade"); }, 5000));
        choose(path);
        // The kind of file decides which button works: a BIN image enables the camera button and
        // leaves the gimbal's UPGRADE button off.
        QVERIFY(!ui->item("manualUpgrade")->isEnabled());
        QVERIFY(ui->item("manualCamUpgrade")->isEnabled());
        QCOMPARE(manualStatus(), QStringLiteral("Press CAM UPGRADE button to continue"));

        // The first attempt runs against a module that refuses writes. The plan stays in force
        // until it is replaced, which happens below before the second attempt.
        FaultPlan refusing;
        refusing.refuseWrites = true;
        run.sim->setFaultPlan(refusing);
        QVERIFY(press("manualCamUpgrade"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("camOutcome"); }, 30000));
        QCOMPARE(ui->read("camOutcomeTitle", "text").toString(), QStringLiteral("CAMERA MODULE NOT UPGRADED"));
        QVERIFY2(ui->read("camOutcomeText", "text").toString().contains("refused the image"),
                 qPrintable(ui->read("camOutcomeText", "text").toString()));
        // While the outcome is on display no second upgrade can be started; it has to be
        // acknowledged first.
        QVERIFY(!ui->item("manualCamUpgrade")->isEnabled());
        QVERIFY(ui->item("screenUpgradeManual") != nullptr);
        QVERIFY(press("camOutcomeButton"));
        QVERIFY(UiDriver::waitFor([&] { return !ui->isShown("camOutcome"); }, 3000));
        QVERIFY(manual() != nullptr);

        run.sim->setFaultPlan(FaultPlan());
        // The file is not chosen again: after a refusal the page keeps it. The longer timeout
        // allows for the button to become enabled again.
        QVERIFY(press("manualCamUpgrade", 10000));
        // Either sign will do, because a short transfer can be over between two polls and the
        // write lock would then go unseen.
        QVERIFY(UiDriver::waitFor(
            [&] { return ui->eval("mainWindow.isWritingFirmware").toBool() || ui->isShown("camOutcome"); }, 5000));
        QVERIFY2(UiDriver::waitFor([&] { return run.sim->camera()->transferComplete(); }, 30000),
                 "the module never got the file");
        // Compares the bytes the module received with the file itself, independently of what the
        // page claims.
        QCOMPARE(run.sim->camera()->receivedFile(), bin);
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("camOutcome"); }, 10000));
        QCOMPARE(ui->read("camOutcomeTitle", "text").toString(), QStringLiteral("CAMERA MODULE UPGRADED"));
        QCOMPARE(ui->read("camOutcomeText", "text").toString(), QStringLiteral("Camera module upgraded successfully"));
        QCOMPARE(ui->read("manualProgressText", "text").toString(), QStringLiteral("100 %"));
        // Nothing moves on by itself.
        QVERIFY(!ui->item("menuSettings")->property("checked").toBool());
        QVERIFY(menuUsable());
        QCOMPARE(ui->read("camOutcomeButton", "_header").toString(), QStringLiteral("DONE"));
        QVERIFY(press("camOutcomeButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->item("menuSettings")->property("checked").toBool(); }, 3000));
        // The manual page must really be unloaded and not just hidden behind the settings page.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("screenUpgradeManual") == nullptr; }, 3000));
        QVERIFY(menuUsable());
    }

    // A read that cannot finish while the port is the flasher's never hides
    // the status bar of the upgrade page; elsewhere the notice shows.
    void loadingNoticeLeavesTheStatusBarOnTheUpgradePage()
    {
        STEP(recover());
        STEP(openUpgradeEntry());
        // Started from the upgrade page on purpose. Here the read is under way but has no free
        // port, so the loading flag is on while the notice must stay away.
        ui->eval("gimbalSession.requestAllParams_mav2()");
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("gimbalSession.loadingParamsProcessing").toBool(); }, 5000));
        QVERIFY(ui->isShown("statusBar"));
        QVERIFY(!ui->isShown("paramProgressBar"));
        QVERIFY(press("menuSettings"));
        // After leaving the page the read can complete, possibly before a poll sees the bar, so
        // parameters that are already there count as well.
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("paramProgressBar") || run.session->paramsReadyToSet(); },
                                  10000));
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 30000));
    }
};

int main(int argc, char *argv[])
{
    // The appcast address is read when the application starts: fix its port first.
    run.httpPort = freePort();
    {
        // The block ends the life of the QSettings object, whose destructor writes the file out.
        // The application must find both addresses in it when it starts, so this has to stay ahead
        // of app.exec(). XDG_CONFIG_HOME has to be set by then, as the path is built from it.
        QSettings ini(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Korvel/Ostra-Desktop.ini",
                      QSettings::IniFormat);
        ini.setValue(ServiceConfig::group() + "/AppcastUrl",
                     QString("http://127.0.0.1:%1/appcast.json").arg(run.httpPort));
        // The probe address leads to the local server too, which answers it with "ok", so the
        // tests do not depend on a network.
        ini.setValue(ServiceConfig::group() + "/ReachabilityProbe",
                     QString("http://127.0.0.1:%1/probe").arg(run.httpPort));
    }
    DesktopRun app;
    // Adds the camera module to the virtual gimbal; cameraUpgradeSaysHowItEnded() needs it.
    app.gimbal.camera = true;
    std::unique_ptr<LocalHttpServer> http;
    app.prepare = [&] {
        // The bootloader-entry line sequence blocks; a pty has no lines to drive anyway.
        app.serial()->setLineSequenceStep(1);
        // This and the next block shorten the waits for the tests. Each is skipped when its object
        // is not found, which leaves the defaults in force.
        if (auto *flasher = app.find<BootloaderFlasher>())
            flasher->setSyncInterval(150);
        if (auto *flow = qobject_cast<UpgradeController *>(
                app.engine()->rootContext()->contextProperty(QStringLiteral("upgradeFlow")).value<QObject *>())) {
            flow->setSyncTimeoutMs(3000);
            // silentGimbalAfterFlashIsReported() has to sit this time out before the failure is
            // reported. A larger value must still fit into its 60 seconds together with the flash.
            flow->setHeartbeatWaitMs(8000);
        }
        http = std::make_unique<LocalHttpServer>();
        // It has to be the very port written to the settings above, so there is no second choice:
        // if another process has taken it in the meantime, the run ends here with a message.
        if (!http->listen(run.httpPort)) {
            std::fprintf(stderr, "FAIL: local HTTP server on port %u\n", run.httpPort);
            return false;
        }
        http->routeBody("/probe", "ok");
        return true;
    };
    // No stand-in for the reset lines, which a pty does not carry: the
    // virtual gimbal enters its bootloader on the flasher's first
    // synchronisation byte after a quiet spell, still streaming telemetry
    // in front of the answer, as a gimbal without reset lines does.
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.flasher = app.find<BootloaderFlasher>();
        run.camera = app.find<ModuleFirmwareUpdater>();
        run.sim = app.sim();
        run.http = http.get();
        return QTest::qExec(new UiUpgrade, argc, argv);
    });
    // run.http is no longer valid after this; the tests are over by then.
    http.reset();
    std::printf("%s: upgrade screens end to end\n", failures ? "FAIL" : "PASS");
    // The number of failures is reduced to 1, because an exit status keeps just its low 8 bits on
    // this platform and 256 failures would read as success.
    return failures ? 1 : 0;
}

#include "tst_ui_upgrade.moc"
