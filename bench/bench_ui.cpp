// The interface's cost while the dashboard is shown and the virtual gimbal
// (a separate ostra-gimbal-sim process on a pseudo-terminal) streams at the
// rates the session asks for: CPU use over 30 s, peak memory, and the time of
// one 50 ms buffer refresh with the bindings it wakes.
#include "app/Startup.h"
#include "links/v_serialport.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Mean time in microseconds of one pass of a JavaScript statement run n times in the scene.
double timeScript(UiDriver &ui, const QString &setup, const QString &body, int n)
{
    const QString script =
        QStringLiteral(
            "(function () { %1; var t = Date.now(); for (var k = 0; k < %2; ++k) { %3 } return Date.now() - t; })()")
            .arg(setup)
            .arg(n)
            .arg(body);
    QElapsedTimer t;
    t.start();
    const double ms = ui.eval(script).toDouble();
    Q_UNUSED(t);
    return ms * 1000.0 / n;
}

} // namespace

int main(int argc, char *argv[])
{
    // A private home: the simulator registers its device there, the
    // application keeps its settings there.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    const int seconds = qEnvironmentVariableIntValue("OSTRA_BENCH_SECONDS") > 0
        ? qEnvironmentVariableIntValue("OSTRA_BENCH_SECONDS")
        : 30;

    QProcess sim;
    int status = 0;
    StartupHooks hooks;
    hooks.beforeExec = [&](QQmlApplicationEngine &engine, const QList<QObject *> &backend) {
        for (QObject *o : backend)
            if (auto *p = qobject_cast<v_serialport *>(o))
                p->setAutoConnectInterval(2500);
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"), {"--serial", "--register-extra-port"});
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
            std::fprintf(stderr, "bench_ui: the virtual gimbal did not start\n");
            status = 2;
            QTimer::singleShot(0, [] { QCoreApplication::exit(2); });
            return;
        }
        QTimer::singleShot(0, [&] {
            UiDriver ui(engine);
            if (!UiDriver::waitFor([&] { return !ui.eval("mainWindow.is_flashing").toBool(); }, 40000)
                || !ui.eval("_data._is_found_device").toBool()) {
                std::fprintf(stderr, "bench_ui: the gimbal was not found\n");
                status = 3;
                QCoreApplication::exit(3);
                return;
            }
            ui.eval("devSelectLoader.item.connect()");
            UiDriver::waitFor([&] { return ui.eval("mainDashboard.progressBar.done").toBool(); }, 20000);
            UiDriver::waitFor([] { return false; }, 2000);

            const double cpu0 = cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            UiDriver::waitFor([] { return false; }, seconds * 1000);
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = wall.elapsed() / 1000.0;
            std::printf("dashboard shown, gimbal streaming: %.1f s, CPU %.2f s = %.1f %% of one core\n", elapsed, cpu,
                        100.0 * cpu / elapsed);

            const int n = 2000;
            std::printf("buffer refresh as the 50 ms timer runs it (getBuffer + copy): %.1f us\n",
                        timeScript(ui, "", "_data.refresh(messagesManager.getBuffer())", n));
            const QString twoBuffers = QStringLiteral(
                "var a = messagesManager.getBuffer(); var b = a.slice();"
                "[2, 3, 5, 6, 8, 9, 128].forEach(function (i) { b[i] = Number(b[i]) + 0.5 })");
            std::printf("buffer refresh with 7 telemetry slots changed (gauges, status bar): %.1f us\n",
                        timeScript(ui, twoBuffers, "_data.refresh(k % 2 ? a : b)", n));
            std::printf("buffer refresh with nothing changed: %.1f us\n",
                        timeScript(ui, "var a = messagesManager.getBuffer(); _data.refresh(a)", "_data.refresh(a)", n));
            std::printf("peak memory (max RSS): %.1f MB\n", peakRssKb() / 1024.0);
            std::fflush(stdout);
            ui.window()->close();
        });
    };
    const int code = runOstraDesktop(argc, argv, hooks);
    sim.terminate();
    sim.waitForFinished(3000);
    return status ? status : code;
}
