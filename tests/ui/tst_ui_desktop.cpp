// The desktop side of the whole application, in-process and offscreen with no
// Qt Quick backend chosen: the start-up reaches the device screen on the
// software renderer, and a device that is there but held by another program
// is reported with its reason in the search, on the device screen and on the
// connection page, until the device is free and opens. The pictures of the
// splash, the device screen and the dashboard are drawn at the size they were
// decoded at.
#include "links/SerialLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "sim/PseudoTerminal.h"
#include "support/DesktopRun.h"
#include "support/TestEnv.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    std::unique_ptr<PseudoTerminal> held;
    std::unique_ptr<QSerialPort> holder;
    std::unique_ptr<GimbalSimulator> sim;
};

Run run;

QString busyText()
{
    return run.held->slavePath() + QStringLiteral(" is busy: another program holds it open");
}

} // namespace

class UiDesktop : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;

    QQuickItem *portItem(const QString &name)
    {
        for (int i = 0; ui->item(QStringLiteral("portItem_%1").arg(i)); ++i) {
            QQuickItem *p = ui->item(QStringLiteral("portItem_%1").arg(i));
            if (p->property("_portname").toString() == name)
                return p;
        }
        return nullptr;
    }

    // Every picture shown is decoded at the size it is drawn: one scaled
    // down or up after decoding is resampled, and looks soft.
    static QStringList resampledImages(QQuickItem *root)
    {
        QStringList found;
        if (!root || !root->isVisible() || root->opacity() <= 0.0)
            return found;
        // Status 1: Image.Ready.
        if (root->inherits("QQuickImage") && root->property("status").toInt() == 1) {
            const qreal w = root->implicitWidth(), h = root->implicitHeight();
            const qreal pw = root->property("paintedWidth").toReal(), ph = root->property("paintedHeight").toReal();
            if (qAbs(w - pw) > 1.0 || qAbs(h - ph) > 1.0)
                found << QStringLiteral("%1 (%2): decoded %3x%4, drawn %5x%6")
                             .arg(root->objectName(), root->property("source").toString())
                             .arg(w)
                             .arg(h)
                             .arg(pw)
                             .arg(ph);
        }
        for (QQuickItem *child : root->childItems())
            found << resampledImages(child);
        return found;
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.holder && run.holder->isOpen());
    }

    void startsOnTheSoftwareRendererWithoutAChosenBackend()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"));
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
        QVERIFY(ui->window()->isVisible());
    }

    void searchSaysWhyTheDeviceWouldNotOpen()
    {
        // Other devices of this machine may add reasons of their own.
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         return ui->isShown("searchOpenFailure")
                             && ui->read("searchOpenFailure", "text").toString().contains(busyText());
                     },
                     20000),
                 qPrintable(ui->read("searchOpenFailure", "text").toString()));
        QVERIFY(ui->isShown("splashLogo"));
        const QStringList resampled = resampledImages(ui->window()->contentItem());
        QVERIFY2(resampled.isEmpty(), qPrintable(resampled.join("\n")));
    }

    void deviceScreenKeepsTheReason()
    {
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("screenDeviceSelect"); }, 40000),
                 "the search never reached the device screen");
        QCOMPARE(ui->read("connectionPrompt", "text").toString(), QStringLiteral("Select your connection:"));
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("deviceOpenFailure"); }, 3000));
        const QString text = ui->read("deviceOpenFailure", "text").toString();
        QVERIFY2(text.contains(busyText()) && text.contains(QLatin1String("Close that program")), qPrintable(text));
        // The carousel at rest: its pictures have their final size.
        QVERIFY(UiDriver::waitFor([&] { return ui->item("devicePicture") != nullptr; }, 5000));
        const QStringList resampled = resampledImages(ui->window()->contentItem());
        QVERIFY2(resampled.isEmpty(), qPrintable(resampled.join("\n")));
    }

    void connectionPageShowsTheReasonUntilTheDeviceIsFree()
    {
        // A gimbal to reach the dashboard with.
        run.sim = std::make_unique<GimbalSimulator>();
        SimConfig config;
        config.serial = true;
        config.registerExtraPort = true;
        config.timing.heartbeatMs = 200;
        QString error;
        QVERIFY2(run.sim->start(config, &error), qPrintable(error));
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("deviceConnectButton", "_header").toString() == "CONNECT"; },
                                   40000),
                 "SEARCH did not find the gimbal");
        // A search that found a device shows no reasons.
        QVERIFY(!ui->isShown("deviceOpenFailure"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceConnectButton", "enabled").toBool(); }, 5000));
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 5000));

        QVERIFY(ui->click("menuConnection"));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->read("connectButton", "_header").toString() == "DISCONNECT"; }, 5000));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("connectButton", "enabled").toBool(); }, 5000));
        QVERIFY(ui->click("connectButton")); // let go of the gimbal
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("connectButton", "_header").toString() == "CONNECT"; }, 10000),
                 qPrintable(QStringLiteral("connected %1, port open %2")
                                .arg(run.session->isSystemConnected())
                                .arg(run.serial->get_serial_status())));

        const QString heldName = TestEnv::portNameOf(run.held->slavePath());
        QVERIFY(UiDriver::waitFor([&] { return portItem(heldName) != nullptr; }, 5000));
        // The dashboard's icons and gauges.
        {
            const QStringList resampled = resampledImages(ui->window()->contentItem());
            QVERIFY2(resampled.isEmpty(), qPrintable(resampled.join("\n")));
        }
        QVERIFY(ui->click(portItem(heldName)->objectName()));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("connectButton", "enabled").toBool(); }, 5000));
        QVERIFY(ui->click("connectButton"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("connectOpenFailure"); }, 10000), "no reason on the page");
        QVERIFY2(ui->read("connectOpenFailure", "text").toString().startsWith(busyText()),
                 qPrintable(ui->read("connectOpenFailure", "text").toString()));

        // The other program lets go: the device opens and the reason goes away.
        run.holder->close();
        QVERIFY(UiDriver::waitFor([&] { return ui->read("connectButton", "enabled").toBool(); }, 10000));
        QVERIFY(ui->click("connectButton"));
        QVERIFY2(UiDriver::waitFor([&] { return !ui->isShown("connectOpenFailure"); }, 10000),
                 qPrintable(ui->read("connectOpenFailure", "text").toString()));
        QVERIFY(run.serial->get_serial_status());
    }

    // The information page says where the log file is.
    void informationPageShowsTheLogFile()
    {
        // The connect attempt without a gimbal behind it ends first; until then the menu is locked.
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("mainWindow._connect_busy").toBool(); }, 15000));
        QVERIFY(ui->click("menuInfo"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("infoLogFile"); }, 5000),
                 qPrintable(QStringLiteral("page shown %1, line '%2'")
                                .arg(ui->isShown("screenInfo"))
                                .arg(ui->read("infoLogFile", "text").toString())));
        const QString path = qEnvironmentVariable("XDG_STATE_HOME")
            + QStringLiteral("/Korvel/Ostra-Desktop/ostra-desktop.log");
        QCOMPARE(ui->read("infoLogFile", "text").toString(), QStringLiteral("Log file: ") + path);
        QVERIFY(QFile::exists(path));
    }
};

int main(int argc, char *argv[])
{
    // The machine's own choice of renderer is what is under test here.
    qunsetenv("QT_QUICK_BACKEND");
    DesktopRun app;
    // The gimbal comes later, from the tests.
    app.withGimbal = false;
    app.autoConnectIntervalMs = 1500;
    app.prepare = [&] {
        // A device another program holds, in the extra-ports setting.
        run.held = std::make_unique<PseudoTerminal>();
        run.holder = std::make_unique<QSerialPort>();
        run.holder->setPortName(run.held->slavePath());
        if (!run.holder->open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "FAIL: could not hold the device\n");
            return false;
        }
        QSettings store(SerialLink::settingsOrganisation(), SerialLink::settingsApplication());
        store.setValue(SerialLink::extraPortsSettingsKey(), QStringList{run.held->slavePath()});
        if (QObject *startup = app.engine()->rootObjects().value(0)->findChild<QObject *>(
                QStringLiteral("screenStartup")))
            startup->setProperty("_search_timeout", 6000);
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started, [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        return QTest::qExec(new UiDesktop, argc, argv);
    });
    run.sim.reset();
    run.holder.reset();
    run.held.reset();
    std::printf("%s: desktop end-to-end run\n", failures ? "FAIL" : "PASS");
    return failures ? 1 : 0;
}

#include "tst_ui_desktop.moc"
