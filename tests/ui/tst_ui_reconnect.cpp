// Finding the gimbal again, through the real application against the virtual
// gimbal on a fixed device path: a silent gimbal whose old frames are still
// buffered is not reported as found; once it talks, SEARCH finds it; its
// program stopped and started again on the same device is taken back with
// no user action and its parameters read again, while it is away the status
// bar and the gauges show no values; after the upgrade page's reopen failed,
// CONNECT opens the port again.
#include "links/ReconnectPolicy.h"
#include "links/SerialLink.h"
#include "mavlink/MavlinkFrame.h"
#include "mavlink/Messages.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "sim/ParameterSet.h"
#include "sim/SerialTransport.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct Run
{
    QQmlApplicationEngine *engine = nullptr;
    GimbalSession *session = nullptr;
    SerialLink *serial = nullptr;
    ReconnectPolicy *policy = nullptr;
    std::unique_ptr<GimbalSimulator> sim;
    SimConfig config;
    int connectedReports = 0;
};

Run run;

// Bytes waiting in the device for whoever opens it next.
int queuedBytes(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        n = -1;
    ::close(fd);
    return n;
}

} // namespace

class UiReconnect : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiDriver> ui;

    // The connection page, with the gimbal's device selected.
    bool selectGimbalPort()
    {
        if (!ui->click("menuConnection"))
            return false;
        const QString name = run.config.serialLink; // not under /dev: listed by its path
        QQuickItem *port = nullptr;
        UiDriver::waitFor(
            [&] {
                for (int i = 0; ui->item(QStringLiteral("portItem_%1").arg(i)); ++i) {
                    QQuickItem *p = ui->item(QStringLiteral("portItem_%1").arg(i));
                    if (p->property("_portname").toString() == name)
                        port = p;
                }
                return port != nullptr;
            },
            5000);
        if (!port)
            return false;
        if (!port->property("checked").toBool())
            ui->click(port->objectName());
        return port->property("checked").toBool();
    }

    bool liveValuesShown()
    {
        return ui->read("statusMode", "statusText").toString() == "LOCK"
            && ui->read("statusBattery", "statusText").toString() != "-.---" + QStringLiteral(" V  ")
            && ui->read("gaugeTilt", "_known").toBool();
    }

private slots:
    void initTestCase()
    {
        ui = std::make_unique<UiDriver>(*run.engine);
        QVERIFY(ui->isValid());
        QVERIFY(run.session && run.serial && run.policy && run.sim);
    }

    void silentGimbalWithOldFramesIsNotFound()
    {
        // The search gives up: the device screen offers SEARCH, nothing was found.
        QVERIFY2(UiDriver::waitFor([&] { return !ui->eval("mainWindow.is_flashing").toBool(); }, 40000),
                 "the search never ended");
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("screenDeviceSelect"); }, 3000));
        QCOMPARE(ui->eval("mainWindow.deviceFound").toBool(), false);
        QCOMPARE(ui->read("deviceConnectButton", "_header").toString(), QStringLiteral("SEARCH"));
        QCOMPARE(ui->read("connectionPrompt", "text").toString(), QStringLiteral("Select your connection:"));
        QCOMPARE(run.connectedReports, 0);
        QVERIFY(!run.policy->isSearching());
    }

    void searchFindsTheGimbalOnceItTalks()
    {
        run.sim->setSilent(false);
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY2(UiDriver::waitFor([&] { return ui->read("deviceConnectButton", "_header").toString() == "CONNECT"; },
                                   30000),
                 "SEARCH did not find the talking gimbal");
        QVERIFY(UiDriver::waitFor([&] { return ui->read("deviceConnectButton", "enabled").toBool(); }, 5000));
        // The search dialog closes when the gimbal answers; until it has scaled
        // out its backdrop takes the clicks.
        QVERIFY(UiDriver::waitFor([&] { return !ui->eval("usr_dialog_reconnect.visible").toBool(); }, 10000));
        QVERIFY(ui->click("deviceConnectButton"));
        QVERIFY(UiDriver::waitFor([&] { return ui->eval("mainDashboard.scale").toDouble() == 1.0; }, 10000));
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 20000));
        QVERIFY(UiDriver::waitFor([&] { return liveValuesShown(); }, 5000));
        QCOMPARE(ui->eval("Gimbal.link").toString(), QStringLiteral("serial"));
        QCOMPARE(ui->read("serialIcon", "opacity").toDouble(), 1.0);
    }

    // A reboot: the streams stop while the heartbeats (nearly) go on. The
    // dashboard shows no stale value meanwhile; the streams are asked for again
    // and the values come back.
    void rebootShowsNoStaleValues()
    {
        const int requestsBefore = run.sim->log().lines().filter("REQUEST_DATA_STREAM(66) stream=30").size();
        run.sim->gimbal()->reboot();
        QVERIFY2(UiDriver::waitFor(
                     [&] {
                         return !ui->read("gaugeTilt", "_known").toBool()
                             && ui->read("statusBattery", "statusText").toString() == "-.---" + QStringLiteral(" V  ");
                     },
                     8000),
                 "stale values shown during the reboot");
        QVERIFY2(UiDriver::waitFor([&] { return liveValuesShown(); }, 20000), "values did not come back");
        QVERIFY(run.sim->log().lines().filter("REQUEST_DATA_STREAM(66) stream=30").size() > requestsBefore);
        QVERIFY(UiDriver::waitFor([&] { return run.session->paramsReadyToSet(); }, 20000));
    }

    void gimbalStartedAgainOnTheSameDeviceIsTakenBack()
    {
        // A value the restarted gimbal holds differently proves a fresh read.
        QCOMPARE(run.session->paramValue(2), int(run.sim->gimbal()->parameters().value(2)));
        const int reportsBefore = run.connectedReports;

        // The gimbal's program stops: its device goes away.
        run.sim->stop();
        QVERIFY2(UiDriver::waitFor([&] { return ui->isShown("statusDisconnected"); }, 8000), "the loss was not shown");
        QVERIFY(run.policy->isSearching());
        // While it is away: no mode, no battery, no angles, the serial icon dim, CONNECT offered.
        QVERIFY(UiDriver::waitFor([&] { return ui->read("statusMode", "statusText").toString() == "---"; }, 2000));
        QCOMPARE(ui->read("statusBattery", "statusText").toString(), QStringLiteral("-.---") + " V  ");
        for (const char *gauge : {"gaugeTilt", "gaugeRoll", "gaugePan"}) {
            QQuickItem *g = ui->item(gauge);
            QVERIFY2(g, gauge);
            QCOMPARE(g->property("_known").toBool(), false);
            QCOMPARE(g->findChild<QObject *>("gaugeValue")->property("text").toString(), QStringLiteral("---"));
        }
        QCOMPARE(ui->read("serialIcon", "opacity").toDouble(), 0.3);
        QVERIFY(!ui->isShown("statusIndicators"));
        // The device itself is gone, so no port can be picked, but the page no longer offers DISCONNECT.
        QVERIFY(ui->click("menuConnection"));
        QVERIFY(UiDriver::waitFor([&] { return ui->read("pageTitle", "text").toString() == "CONNECT"; }, 3000));
        QCOMPARE(ui->read("connectButton", "_header").toString(), QStringLiteral("CONNECT"));
        QVERIFY(ui->click("menuSettings"));

        // The program starts again on the same device, with another stiffness.
        run.sim = std::make_unique<GimbalSimulator>();
        QString error;
        QVERIFY2(run.sim->start(run.config, &error), qPrintable(error));
        run.sim->gimbal()->changeParameter(2, run.sim->gimbal()->parameters().value(2) + 7);
        const int expected = int(run.sim->gimbal()->parameters().value(2));
        QVERIFY(run.session->paramValue(2) != expected);

        // Taken back by itself (the policy at its real pace), parameters read again.
        QVERIFY2(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 20000),
                 "not found again within 20 s");
        QVERIFY(run.connectedReports > reportsBefore);
        QVERIFY(!run.policy->isSearching());
        QVERIFY2(UiDriver::waitFor([&] { return run.session->paramValue(2) == expected; }, 15000),
                 "parameters not read again");
        QVERIFY(UiDriver::waitFor([&] { return liveValuesShown(); }, 5000));
        QVERIFY(!ui->isShown("statusDisconnected"));
        QCOMPARE(ui->read("serialIcon", "opacity").toDouble(), 1.0);
        // The restarted gimbal streams again because the tool asked it to.
        QVERIFY(UiDriver::waitFor([&] { return run.sim->gimbal()->streamInterval(30) > 0; }, 3000));
    }

    void connectOpensThePortAfterAFailedReopen()
    {
        // Only the user's CONNECT may bring it back here.
        run.policy->setRetryInterval(600000);
        // The device is away for the moment the upgrade page switches parity.
        QVERIFY(QFile::remove(run.config.serialLink));
        QVERIFY(ui->click("menuUpgrade"));
        QVERIFY(run.serial->isUpgradeMode());
        QVERIFY(UiDriver::waitFor([&] { return !run.session->isSystemConnected(); }, 5000));
        QVERIFY(!run.serial->get_serial_status());
        QVERIFY(UiDriver::waitFor([&] { return ui->isShown("statusDisconnected"); }, 3000));
        QVERIFY(QFile::link(run.sim->serial()->devicePath(), run.config.serialLink));

        // Leaving the page, then CONNECT on the gimbal's port.
        QVERIFY(selectGimbalPort());
        QVERIFY(!run.serial->isUpgradeMode());
        QCOMPARE(ui->read("connectButton", "_header").toString(), QStringLiteral("CONNECT"));
        const int heartbeatsBefore = run.sim->log().lines().filter("HEARTBEAT").size();
        QVERIFY(ui->click("connectButton"));
        QVERIFY2(UiDriver::waitFor([&] { return run.session->isSystemConnected(); }, 10000),
                 "CONNECT did not open the port");
        QVERIFY(run.serial->get_serial_status());
        QCOMPARE(run.serial->currentPortName(), run.config.serialLink);
        QVERIFY(UiDriver::waitFor([&] { return run.sim->log().lines().filter("HEARTBEAT").size() > heartbeatsBefore; },
                                  5000));
        QVERIFY(
            UiDriver::waitFor([&] { return ui->read("connectButton", "_header").toString() == "DISCONNECT"; }, 3000));
        QVERIFY(UiDriver::waitFor([&] { return liveValuesShown(); }, 5000));
        run.policy->setRetryInterval(2000);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir dir(qEnvironmentVariable("OSTRA_TEST_TMP", QDir::tempPath()) + "/reconnectXXXXXX");
    DesktopRun app;
    app.gimbal.serialLink = dir.filePath("ttyGIMBAL");
    app.gimbal.timing.heartbeatMs = 200;
    run.config = app.gimbal;
    app.prepare = [&] {
        run.engine = app.engine();
        run.session = app.session();
        run.serial = app.serial();
        run.sim = app.takeSim();
        run.policy = qobject_cast<ReconnectPolicy *>(
            app.engine()->rootContext()->contextProperty("reconnectPolicy").value<QObject *>());
        if (run.session)
            QObject::connect(run.session, &GimbalSession::isSystemConnectedChanged,
                             [](bool up) { run.connectedReports += up; });
        // Frames the gimbal sent while nobody had the device open, then silence.
        // Written here at once: the search starts with the first turn of the loop.
        run.sim->setSilent(true);
        for (uint8_t seq = 0; seq < 5; ++seq) {
            mavlink::Heartbeat hb;
            hb.type = 26;
            hb.mavlink_version = 3;
            mavlink_message_t msg;
            hb.pack(msg);
            MavlinkFrame::finalize(msg, 10, 154, seq, false);
            run.sim->serial()->sendFrame(MavlinkFrame::toBytes(msg));
        }
        // The pseudo-terminal hands written bytes on a moment later; waited for
        // without running the loop, which would start the search.
        QElapsedTimer queued;
        queued.start();
        while (queuedBytes(run.config.serialLink) < 60 && queued.elapsed() < 5000)
            QThread::msleep(5);
        if (queuedBytes(run.config.serialLink) < 60) {
            std::fprintf(stderr, "FAIL: nothing buffered in the device (%d bytes)\n",
                         queuedBytes(run.config.serialLink));
            return false;
        }
        return true;
    };
    const int failures = app.exec(argc, argv, DesktopRun::Point::Started,
                                  [&] { return QTest::qExec(new UiReconnect, argc, argv); });
    run.sim.reset();
    std::printf("%s: reconnect end-to-end run\n", failures ? "FAIL" : "PASS");
    return failures ? 1 : 0;
}

#include "tst_ui_reconnect.moc"
