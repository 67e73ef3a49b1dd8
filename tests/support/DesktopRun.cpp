/*
 * Runs the real desktop application inside a test and drives its window against a virtual gimbal.
 * exec() hands the application a hook that runs before its event loop: the hook keeps the engine
 * and backend objects, starts the gimbal and queues the tests. Once the loop is turning, reach()
 * brings the window to the requested point and the tests run there. Failures are added up along
 * the way and returned after the application has ended.
 */
#include "support/DesktopRun.h"

#include "links/SerialLink.h"
#include "links/WifiLink.h"
#include "session/GimbalSession.h"
#include "sim/GimbalSimulator.h"
#include "support/SimProcess.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {

// The wording completes the message "the run never reached ..." in exec().
const char *pointName(DesktopRun::Point point)
{
    switch (point) {
    case DesktopRun::Point::Started:
        return "the start";
    case DesktopRun::Point::Found:
        return "a gimbal found";
    case DesktopRun::Point::Connected:
        return "the dashboard";
    case DesktopRun::Point::ParametersReady:
        return "every parameter loaded";
    }
    return "?";
}

} // namespace

DesktopRun::DesktopRun()
{
    gimbal.serial = true;
    gimbal.registerExtraPort = true;
}

DesktopRun::~DesktopRun()
{
    stopGimbal();
}

QString DesktopRun::gimbalDevice() const
{
    // The in-process simulator takes precedence; otherwise this is the port that the separate
    // process printed when it started.
    if (m_sim)
        return m_sim->serialPath();
    return m_processDevice;
}

void DesktopRun::tellGimbal(const QByteArray &line)
{
    m_process.write(line);
}

int DesktopRun::stopGimbal()
{
    // An in-process simulator has no exit code, so stopping it reports 0.
    if (m_sim) {
        m_sim->stop();
        return 0;
    }
    // A process that has already ended is not signalled again; its exit code is returned, or -1 if
    // it crashed.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    // The process gets ten seconds to end by itself. After that it is killed and the result is -1,
    // so a hang cannot pass for a clean exit.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

GimbalSession *DesktopRun::session() const
{
    return find<GimbalSession>();
}

SerialLink *DesktopRun::serial() const
{
    return find<SerialLink>();
}

bool DesktopRun::startGimbal()
{
    // Running without a gimbal is a valid setup, so this counts as success.
    if (!withGimbal)
        return true;
    if (gimbalInOwnProcess) {
        // The child's errors go straight to this program's standard error, while its standard
        // output stays readable for the port it prints.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // It prints its port once the port is open and registered.
        m_processDevice = SimProcess::startSerial(
            m_process, QStringList{QStringLiteral("--register-extra-port")} + gimbalArguments, 20000);
        if (m_processDevice.isEmpty()) {
            std::fprintf(stderr, "FAIL: the virtual gimbal's process did not start\n");
            return false;
        }
        return true;
    }
    if (link == Link::Serial) {
        gimbal.serial = true;
        gimbal.registerExtraPort = true;
    } else {
        gimbal.serial = false;
        gimbal.registerExtraPort = false;
        gimbal.udp = true;
        // A port free at this moment; the Wi-Fi link listens on the same one.
        QUdpSocket probe;
        // Binding to port 0 lets the system pick a free port. The probe closes at the end of this
        // block, before the simulator starts, so it does not hold the port itself.
        probe.bind(gimbal.udpAddress, 0);
        gimbal.udpPort = probe.localPort();
    }
    m_sim = std::make_unique<GimbalSimulator>();
    QString error;
    if (!m_sim->start(gimbal, &error)) {
        std::fprintf(stderr, "FAIL: virtual gimbal: %s\n", qPrintable(error));
        return false;
    }
    if (link == Link::Udp) {
        auto *wifi = find<WifiLink>();
        if (!wifi)
            return false;
        wifi->tryUDP_Connect(gimbal.udpAddress.toString(), QString::number(gimbal.udpPort));
        // The gimbal is useless to the application if the link could not bind, so this fails here
        // instead of timing out later in reach().
        if (!wifi->lastBindOk()) {
            std::fprintf(stderr, "FAIL: the Wi-Fi link cannot listen on port %d\n", int(gimbal.udpPort));
            return false;
        }
    }
    return true;
}

int DesktopRun::exec(int argc, char *argv[], Point point, const std::function<int()> &tests)
{
    int failures = 0;
    // A copy, so the caller's other hooks stay in effect and only beforeExec is replaced.
    StartupHooks startup = hooks;
    startup.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        m_engine = &engine;
        m_backend = backend;
        m_logPath = engine.rootContext()->contextProperty(QStringLiteral("logFilePath")).toString();
        // A missing serial link counts as a failure, but the run goes on.
        if (SerialLink *port = serial())
            port->setAutoConnectInterval(autoConnectIntervalMs);
        else
            ++failures;
        // prepare() is called only once the gimbal has started, so it may rely on it.
        const bool ready = startGimbal() && (!prepare || prepare());
        if (!ready)
            ++failures;
        // The zero timer fires once the event loop runs, which the waits on the window need. ready
        // is copied because it is a local of the hook, which has returned by then; the captures by
        // reference belong to exec(), which is still waiting in runOstraDesktop().
        QTimer::singleShot(0, [&, ready] {
            UiDriver ui(*m_engine);
            if (!ready) {
                // Nothing to test against.
            } else if (!reach(ui, point)) {
                std::fprintf(stderr, "FAIL: the run never reached %s\n", pointName(point));
                ++failures;
            } else {
                failures += tests();
            }
            // A test that asked for the window to close leaves the application to end its own way,
            // so its real exit code is seen. Otherwise the run is ended here, even after a
            // failure.
            if (!closeRequested)
                QCoreApplication::exit(0);
        });
    };
    m_exitCode = runOstraDesktop(argc, argv, startup);
    if (m_sim)
        m_sim->stop();
    // Cleared so that nothing later reaches for the engine or backend of a finished run.
    m_engine = nullptr;
    m_backend.clear();
    if (failures > 0)
        printLogTail();
    // A nonzero exit code counts as one more failure, even if all tests passed.
    if (m_exitCode != 0) {
        std::fprintf(stderr, "FAIL: exit code %d\n", m_exitCode);
        ++failures;
    }
    return failures;
}

void DesktopRun::printLogTail() const
{
    // What the application said about its links and the gimbal is the first
    // thing to read when a run fails on a busy machine.
    QFile log(m_logPath);
    if (m_logPath.isEmpty() || !log.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = log.readAll().split('\n');
    std::fprintf(stderr, "-- the application's log (%s), last lines:\n", qPrintable(m_logPath));
    // Prints at most 40 pieces: 100 start at index 60, while 10 would give -30, which qMax()
    // raises to 0.
    for (int i = qMax(0, lines.size() - 40); i < lines.size(); ++i)
        std::fprintf(stderr, "   %s\n", lines.at(i).constData());
}

bool DesktopRun::reach(UiDriver &ui, Point point)
{
    // The points are stages on one path, and each later point first passes through the earlier
    // ones. Every wait has its own limit, and the first one to run out makes the whole call false.
    if (point == Point::Started)
        return true;
    // A scale of exactly 1.0 means the dashboard has finished scaling in.
    const auto onDashboard = [&] { return ui.eval("mainDashboard.scale").toDouble() == 1.0; };
    // The splash ends once the serial scan has found the gimbal (the scan may
    // try the system's silent ports first); the device screen then names it.
    if (!UiDriver::waitFor([&] { return !ui.eval("mainWindow.is_flashing").toBool(); }, 40000))
        return false;
    const auto offered = [&] { return !ui.read(QStringLiteral("deviceModelName"), "text").toString().isEmpty(); };
    // Either outcome will do: the application may already be on the dashboard, or it may show the
    // device screen with a model name filled in.
    if (!UiDriver::waitFor([&] { return onDashboard() || offered(); }, 15000))
        return false;
    if (point == Point::Found)
        return true;
    // Skipped when the dashboard is already up, since there is then no CONNECT button to press.
    if (!onDashboard()) {
        // The device screen scales in over 300 ms: press CONNECT once it is whole.
        if (!UiDriver::waitFor(
                [&] {
                    QQuickItem *screen = ui.item(QStringLiteral("screenDeviceSelect"));
                    return screen && screen->scale() == 1.0 && ui.isShown(QStringLiteral("deviceConnectButton"))
                        && ui.read(QStringLiteral("deviceConnectButton"), "enabled").toBool() && offered();
                },
                15000))
            return false;
        if (!ui.click(QStringLiteral("deviceConnectButton")))
            return false;
        if (!UiDriver::waitFor(onDashboard, 15000))
            return false;
    }
    if (point == Point::Connected)
        return true;
    // The progress bar is done when the parameters are loaded, which gets the longer limit of 30
    // seconds.
    return UiDriver::waitFor([&] { return ui.eval("mainDashboard.progressBar.done").toBool(); }, 30000);
}
