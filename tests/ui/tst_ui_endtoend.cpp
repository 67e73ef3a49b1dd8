// Starts the real application in-process, offscreen, against the virtual
// gimbal on a pseudo-terminal, and goes through it as a user would: the
// splash finds the gimbal, the device screen offers it, CONNECT opens the
// dashboard, parameters load, the status bar shows the gimbal's state, a
// silent gimbal is reported, and closing quits shortly after.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Filled in by main once the application has started, since the test class is handed nothing when
// QTest::qExec runs it. The pointers are borrowed from the DesktopRun in main and are used only
// inside the callback given to exec.
struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    GimbalSimulator *sim = nullptr;
    // Started just before close() and read after exec has returned, so it spans the whole
    // shutdown.
    QElapsedTimer sinceClose;
    bool closeRequested = false;
};

Run run;

} // namespace

// Qt Test runs the slots in the order they are declared, and the cases lean on it: each starts
// from the state the one before left. The dashboard cases need connectShowsTheDashboard to have
// run, and the silent gimbal stands next to last because nothing makes it talk again. One early
// failure can therefore bring a row of others.
class UiEndToEnd : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;

private slots:
    // A failure here makes Qt Test skip the other slots, which is why they use the session, the
    // link and the simulator without checking for null.
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.sim);
    }

    // The first three checks read the splash at once, without a wait. The case must therefore run
    // first, and main must hand over at Point::Started, while the search is still going on.
    void splashFindsTheGimbal()
    {
        QVERIFY(ui->eval("mainWindow.is_flashing").toBool());
        QVERIFY(ui->isShown("screenStartup"));
        QCOMPARE(ui->read("searchingText", "text").toString(), QStringLiteral("Searching device..."));
        QVERIFY2(UiDriver::waitFor([&] { return !ui->eval("mainWindow.is_flashing").toBool(); }, 30000),
                 "the splash never finished");
        QVERIFY(ui->eval("mainWindow.deviceFound").toBool());
        // The simulator knows a device path and the session reports a port name. QSerialPort is
        // never opened here; it only turns one form into the other, on Linux for instance
        // /dev/pts/3 into pts/3.
        QSerialPort named;
        named.setPortName(run.sim->serialPath());
        QCOMPARE(run.session->returnComportName(), named.portName());
        QCOMPARE(ui->eval("Gimbal.link").toString(), QStringLiteral("serial"));
        // With the splash over, the main window has to carry the window system's frame, so the
        // frameless bit must be clear.
        QVERIFY(ui->eval("(mainWindow.flags & Qt.FramelessWindowHint) === 0").toBool());
    }

    void deviceScreenOffersTheSimulatedModel()
    {
        // The simulator's model is the Wren U: code 0x3A with serial code 140.
        QCOMPARE(run.sim->config().model.systemId, quint8(0x3A));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("screenDeviceSelect"); }, 15000));
        // The name is waited for separately, because the screen can be visible before the text is
        // filled in. The texts below are then compared without a further wait.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceModelName", "text").toString() == "WREN U"; }, 15000));
        QCOMPARE(ui->read("deviceConnectButton", "_header").toString(), QStringLiteral("CONNECT"));
        QCOMPARE(ui->read("connectionPrompt", "text").toString(), QStringLiteral("Found your device"));
        QVERIFY(ui->read("deviceDescription", "text").toString().contains("Universal payload gimbal"));
    }

    void devicePictureComesToRest()
    {
        // The centred picture sways a few times (about 17 s) and then stops:
        // a screen waiting for the user keeps no animation running.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("devicePicture") != nullptr; }, 15000));
        // The limit is a little over twice the 17 s of swaying, which leaves room for a slow
        // machine.
        QVERIFY(UiDriver::waitFor([&] { return !ui->read("devicePicture", "swaying").toBool(); }, 40000));
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing against 0.0: the
        // picture must end exactly upright.
        QCOMPARE(ui->read("devicePicture", "rotation").toDouble(), 0.0);
    }

    void connectShowsTheDashboard()
    {
        // Without this check a dashboard that was already open would let the click pass unproven.
        QVERIFY(!ui->isShown("mainDashboard"));
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 15000));
        QVERIFY(ui->eval("mainWindow.is_show_main").toBool());
        // The start-up screens are gone for good.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("screenDeviceSelect") == nullptr; }, 15000));
        QVERIFY(ui->item("screenStartup") == nullptr);
        QVERIFY(ui->item("menuSettings")->property("checked").toBool());
        // Wren U: its background logo and camera button.
        QVERIFY(ui->eval("usr_conv_helper._is_wren_u").toBool());
        QVERIFY(ui->isShown("cameraButton"));
    }

    void parameterProgressRunsToTheEnd()
    {
        QQuickItem *bar = ui->item("paramProgressBar");
        QVERIFY(bar);
        QVERIFY2(UiDriver::waitFor([&] { return bar->property("done").toBool(); }, 20000), "parameters never finished");
        // Every value counted, not the last index seen.
        const int count = bar->property("_expected").toInt();
        // Guards the comparison below: with nothing expected and nothing received, 0 would equal 0
        // and an empty load would pass.
        QVERIFY(count >= 2);
        QCOMPARE(bar->property("_received").toInt(), count);
        QCOMPARE(bar->property("progress").toDouble(), 1.0);
        QVERIFY(!bar->isVisible());
        QVERIFY(run.session->paramsReadyToSet());
    }

    void statusBarShowsTheGimbal()
    {
        // A gimbal starts in lock mode.
        QCOMPARE(run.sim->gimbal()->controlMode(), 1);
        // The result of the wait is not used. The comparison after it repeats the check and, on a
        // timeout, prints the word that was really shown.
        UiDriver::waitFor([&] { return ui->read("statusMode", "statusText").toString() == "LOCK"; }, 15000);
        QCOMPARE(ui->read("statusMode", "statusText").toString(), QStringLiteral("LOCK"));
        QVERIFY(!ui->isShown("statusDisconnected"));
        QVERIFY(ui->isShown("statusIndicators"));
        // The battery as the session received it: millivolts shown as volts.
        const QString battery = ui->read("statusBattery", "statusText").toString();
        const double millivolts = run.session->gimbal()->battery()->raw();
        // Rules out a value that never arrived (0) and one already in volts, either of which would
        // make the text comparison meaningless.
        QVERIFY2(millivolts > 5000, qPrintable(QString::number(millivolts)));
        // Rounded to hundredths of a volt: 15987 mV gives 1598.7, then 1599, then "15.99".
        // QString::number drops trailing zeros, so 16000 mV reads "16". The two spaces at the end
        // belong to the text.
        QCOMPARE(battery, QString::number(qRound(millivolts / 10.0) / 100.0) + QStringLiteral(" V  "));
        QCOMPARE(ui->read("statusState", "statusText").toString(), QStringLiteral("NORMAL"));
    }

    void modeButtonsReadBackAsThemselves()
    {
        // The word shown is the gimbal's own report, once the session holds it.
        const QList<QPair<QString, int>> modes = {{"Follow", 2}, {"Mapping", 3}, {"Lock", 1}};
        for (const auto &mode : modes) {
            QVERIFY(ui->click("mode" + mode.first));
            // Three waits follow one click along its way: the command reaches the gimbal, the
            // report reaches the session, the word reaches the status bar. The one that fails
            // tells which leg broke.
            QVERIFY2(UiDriver::waitFor([&] { return run.sim->gimbal()->controlMode() == mode.second; }, 15000),
                     qPrintable(mode.first));
            QVERIFY2(UiDriver::waitFor([&] { return run.session->gimbal()->mode()->mode() == mode.second; }, 15000),
                     qPrintable(mode.first));
            QVERIFY(UiDriver::waitFor(
                [&] { return ui->read("statusMode", "statusText").toString() == mode.first.toUpper(); }, 15000));
        }
    }

    void pagesSwitchTheSerialParity()
    {
        QVERIFY(!run.serial->isUpgradeMode());
        QVERIFY(ui->click("menuUpgrade"));
        QVERIFY(ui->item("menuUpgrade")->property("checked").toBool());
        // Checked without a wait, so the parity has to be switched by the time the click has been
        // handled, not at some later moment.
        QVERIFY2(run.serial->isUpgradeMode(), "entering the upgrade page switches to upgrade parity");
        QCOMPARE(ui->read("pageTitle", "text").toString(), QStringLiteral("UPGRADE"));
        QVERIFY(ui->click("menuConnection"));
        QVERIFY2(!run.serial->isUpgradeMode(), "leaving it switches back before the next page");
        QVERIFY(UiDriver::waitFor([&] { return ui->read("pageTitle", "text").toString() == "CONNECT"; }, 15000));
        // The connection page lists the gimbal's port, selected, and offers to disconnect.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("portItem_0") != nullptr; }, 15000));
        QQuickItem *selected = nullptr;
        // Entries are numbered from 0 without gaps, so the first missing index ends the list. An
        // entry counts only if it is both checked and named like the session's port; a checked
        // entry for another port leaves selected null.
        for (int i = 0; ui->item(QStringLiteral("portItem_%1").arg(i)); ++i) {
            QQuickItem *port = ui->item(QStringLiteral("portItem_%1").arg(i));
            if (port->property("checked").toBool()
                && port->property("_portname").toString() == run.session->returnComportName())
                selected = port;
        }
        QVERIFY(selected);
        // The device's name is shown whole, however long the path it lives in.
        const QString path = selected->property("_portname").toString();
        // Searched below the selected entry, so the label of another port cannot be taken for it.
        QQuickItem *name = selected->findChild<QQuickItem *>("portName");
        QVERIFY(name);
        QVERIFY2(UiDriver::waitFor([&] { return !name->property("truncated").toBool(); }, 5000),
                 qPrintable(name->property("text").toString()));
        // The name is split at its last slash: "pts/3" must show "3" as the name and "pts/" as the
        // folder. A name without a slash, such as "ttyUSB0", is shown whole with an empty folder.
        QCOMPARE(name->property("text").toString(), path.section('/', -1));
        QQuickItem *folder = selected->findChild<QQuickItem *>("portFolder");
        QVERIFY(folder);
        QCOMPARE(folder->property("text").toString(), path.contains('/') ? path.section('/', 0, -2) + '/' : QString());
        QCOMPARE(ui->read("connectButton", "_header").toString(), QStringLiteral("DISCONNECT"));
        QVERIFY(ui->click("menuSettings"));
    }

    void dialogDisablesTheDashboardWhileOpen()
    {
        QVERIFY(ui->eval("mainDashboard.enabled").toBool());
        // Opened by a direct call, and the dashboard must be disabled at once, before the dialog
        // has finished growing; otherwise a click could still land behind it.
        ui->eval("usr_dialog_confirm._show('CONFIRM', 'Remove the profile?', layoutInfor._dialog_confirm_height, "
                 "layoutInfor._dialog_confirm_width)");
        QVERIFY(!ui->eval("mainDashboard.enabled").toBool());
        // NO is clicked only at full size, since a button in a growing dialog has not reached its
        // final place.
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("usr_dialog_confirm.panel.scale").toDouble() == 1.0; }, 15000));
        QVERIFY(ui->click("dialogButton_NO"));
        QVERIFY(ui->eval("mainDashboard.enabled").toBool());
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("usr_dialog_confirm.visible").toBool(); }, 15000));
    }

    void gimbalErrorsOpenTheirDialogs()
    {
        // Roll encoder error (bit 2) and unsupported inverted mounting (bit 5).
        run.sim->gimbal()->setErrorFlags(0x0024);
        QVERIFY2(UiDriver::waitFor([&] { return ui->eval("systemStatusDialog.isOpen").toBool(); }, 15000),
                 "a motor error opens the motor status");
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("invertedErrorDialog.isOpen").toBool(); }, 15000));
        QCOMPARE(ui->eval("invertedErrorDialog._title").toString(), QStringLiteral("UNSUPPORTED SETUP"));
        QVERIFY(ui->isShown("motorErrorButton"));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->read("status_ENCODER_ROLL", "text").toString() == "ERROR"; }, 15000));
        // The neighbouring axis has to stay OK, which shows that bit 2 was taken for roll alone.
        QCOMPARE(ui->read("status_ENCODER_TILT", "text").toString(), QStringLiteral("OK"));
        QVERIFY(!ui->item("powerButton")->isEnabled());
        QVERIFY(!ui->eval("mainDashboard.enabled").toBool());

        // No button is pressed from here on: clearing the flags alone must close both dialogs and
        // give the dashboard and the power button back.
        run.sim->gimbal()->setErrorFlags(0);
        QVERIFY(UiDriver::waitFor(
            [&] {
                return !ui->eval("systemStatusDialog.isOpen").toBool()
                    && !ui->eval("invertedErrorDialog.isOpen").toBool();
            },
            15000));
        QVERIFY(!ui->isShown("motorErrorButton"));
        QVERIFY(ui->eval("mainDashboard.enabled").toBool());
        QVERIFY(UiDriver::waitFor([&] { return ui->item("powerButton")->isEnabled(); }, 15000));
    }

    void silentGimbalShowsDisconnected()
    {
        // Nothing switches the gimbal back on, so what follows this case has to work without its
        // answers.
        run.sim->setSilent(true);
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("statusDisconnected"); }, 10000), "no disconnection shown");
        QCOMPARE(ui->read("statusDisconnected", "statusText").toString(), QStringLiteral("GIMBAL DISCONNECTED"));
        QVERIFY(!ui->isShown("statusIndicators"));
    }

    void closeIsDeferred()
    {
        QQuickWindow *w = ui->window();
        // The clock starts before close(), so the time spent inside the close handler counts too.
        run.sinceClose.start();
        w->close();
        run.closeRequested = true;
        // Refused, yet gone from the screen at once: the application stays
        // while the stream stop goes out, its screens already taken down.
        QVERIFY(ui->eval("mainWindow._closing").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        // A null item means the loader has let the screens go, not merely hidden them.
        QVERIFY(!qvariant_cast<QQuickItem *>(ui->read("sceneLoader", "item")));
        // The stream stop reaches the gimbal: the quit waited for the wire.
        const auto stops = [&] {
            // Counts the log lines that ask for a data stream with start=0, the value that stops
            // it. The gimbal is still silent here, so the check relies on the simulator logging
            // what it receives even when it sends nothing.
            int n = 0;
            for (const QString &line : run.sim->log().lines())
                n += line.contains(QLatin1String("REQUEST_DATA_STREAM")) && line.endsWith(QLatin1String("start=0"));
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stops() > 0, 5000);
    }
};

int main(int argc, char *argv[])
{
    DesktopRun app;
    // The callback runs the tests inside the started application, and its return value is the
    // number of failed cases. exec returns only after the application has quit, which is what
    // makes the time measured below meaningful.
    int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.sim();
        UiEndToEnd test;
        const int failed = QTest::qExec(&test, argc, argv);
        // Passed on so that DesktopRun also knows whether a close was asked for.
        app.closeRequested = run.closeRequested;
        return failed;
    });
    // The timer has no start time if the window was never closed, so -1 stands in and elapsed() is
    // not called.
    const qint64 closeMs = run.closeRequested ? run.sinceClose.elapsed() : -1;
    if (!run.closeRequested) {
        std::fprintf(stderr, "FAIL: the window was never closed\n");
        ++failures;
    }
    // The quit follows the stream stop without a fixed wait.
    if (run.closeRequested && closeMs > 3000) {
        std::fprintf(stderr, "FAIL: quit %lld ms after the close request\n", static_cast<long long>(closeMs));
        ++failures;
    }
    std::printf("%s: end-to-end run, quit %lld ms after the close request\n", failures ? "FAIL" : "PASS",
                static_cast<long long>(closeMs));
    // Reduced to 0 or 1 because Unix keeps only the low eight bits of an exit status: 256 failures
    // would otherwise read as success.
    return failures ? 1 : 0;
}

#include "tst_ui_endtoend.moc"
