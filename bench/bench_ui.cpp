// The interface's cost while the dashboard is shown and the virtual gimbal
// (a separate ostra-gimbal-sim process on a pseudo-terminal) streams at the
// rates the session asks for: CPU use over 30 s, peak memory, and the time of
// one 50 ms buffer refresh with the bindings it wakes.
#include "links/SerialLink.h"
#include "support/DesktopRun.h"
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

    DesktopRun app;
    // As a user meets it: the gimbal in a process of its own.
    app.gimbalInOwnProcess = true;
    const int failures = app.exec(argc, argv, DesktopRun::Point::ParametersReady, [&] {
        UiDriver ui(*app.engine());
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
        std::printf("a parameter read by name as a binding reads it: %.2f us\n",
                    timeScript(ui, "", "Gimbal.param(\"PITCH_P\").value", n));
        std::printf("a telemetry value read as a gauge reads it: %.2f us\n",
                    timeScript(ui, "", "Gimbal.attitude.tilt", n));
        std::printf("peak memory (max RSS): %.1f MB\n", peakRssKb() / 1024.0);
        std::fflush(stdout);
        app.closeRequested = true;
        ui.window()->close();
        return 0;
    });
    return failures ? 3 : 0;
}
