// How long a user waits for the application to go away: the real
// OstraDesktop process on an X display (Xvfb), the virtual gimbal in its own
// process, the close request sent the way a window manager sends it
// (WM_DELETE_WINDOW) once the parameters are loaded, timed until the window
// is no longer shown and until the process has exited. Against a minimal
// Qt Quick program (this bench run with --minimal: one window, one
// rectangle, the default close) timed the same way, rounds alternating so a
// change of machine load hits both. The minimal program gets the renderer
// the application picks where there is no GPU (the software scene graph).
// Also prints anything the application wrote to its error output while
// closing.
//
// Run under Xvfb: DISPLAY=:N bench_close [runs] (default 15)
#include "BenchWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const QString kApp = QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop");
const QString kSim = QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim");
const char *const kMinimalTitle = "bench_close minimal";

int minimalProgram(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                               "Window { visible: true; width: 1000; height: 750; color: \"#10181c\"; title: \"")
                    + kMinimalTitle
                    + "\"\n  Rectangle { width: 200; height: 200; anchors.centerIn: parent; color: \"#00ffff\" } }\n");
    return app.exec();
}

// The top-level window whose title starts with `prefix`.
Window findWindow(Display *d, Window w, const char *prefix)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strncmp(name, prefix, std::strlen(prefix)) == 0;
        XFree(name);
        if (match)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = findWindow(d, children[i], prefix);
        if (children)
            XFree(children);
    }
    return found;
}

bool viewable(Display *d, Window w)
{
    XWindowAttributes a{};
    // A window already destroyed raises an X error, ignored below: not shown.
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

void sendDelete(Display *d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

struct Close
{
    double hiddenMs = -1;
    double exitMs = -1;
    QByteArray errors;
};

QProcessEnvironment environment(const QString &home, bool minimal)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The application chooses its renderer for itself, as it does for a user.
    env.remove("QT_QUICK_BACKEND");
    env.remove("QMLSCENE_DEVICE");
    if (minimal)
        env.insert("QT_QUICK_BACKEND", "software");
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return env;
}

bool fail(const char *what)
{
    std::fprintf(stderr, "bench_close: %s\n", what);
    return false;
}

// One start and close; false when the run could not be made.
bool closeOnce(Display *display, bool minimal, const QString &home, Close *out)
{
    const QProcessEnvironment env = environment(home, minimal);
    QProcess sim;
    if (!minimal) {
        sim.setProcessEnvironment(env);
        sim.start(kSim, {"--serial", "--register-extra-port"});
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
            return fail("the virtual gimbal did not start");
    }
    const QString log = home + "/run.log";
    QFile::remove(log);
    QProcess tool;
    tool.setProcessEnvironment(env);
    if (minimal)
        tool.start(QCoreApplication::applicationFilePath(), {"--minimal"});
    else
        tool.start(kApp, {"--log", log});
    if (!tool.waitForStarted(5000))
        return fail("the program did not start");
    Window w = 0;
    waitFor(
        [&] {
            w = findWindow(display, DefaultRootWindow(display), minimal ? kMinimalTitle : "OstraDesktop");
            return w && viewable(display, w);
        },
        15000);
    if (!w) {
        tool.kill();
        tool.waitForFinished(2000);
        return fail("no window");
    }
    // The application closes on a live link with its parameters loaded; then
    // a second of the steady state a user closes in.
    if (!minimal) {
        const bool ready = waitFor(
            [&] {
                QFile f(log);
                return tool.state() != QProcess::Running
                    || (f.open(QIODevice::ReadOnly) && f.readAll().contains("gimbal model"));
            },
            30000);
        if (!ready || tool.state() != QProcess::Running) {
            std::fprintf(stderr, "bench_close: no parameters loaded: %s\n", tool.readAllStandardError().constData());
            tool.kill();
            tool.waitForFinished(2000);
            return false;
        }
    }
    waitFor([] { return false; }, 1000);
    tool.readAllStandardError();

    QElapsedTimer t;
    t.start();
    sendDelete(display, w);
    while (tool.state() != QProcess::NotRunning && t.elapsed() < 10000) {
        if (out->hiddenMs < 0 && !viewable(display, w))
            out->hiddenMs = t.nsecsElapsed() / 1e6;
        tool.waitForFinished(1);
    }
    out->exitMs = t.nsecsElapsed() / 1e6;
    if (out->hiddenMs < 0)
        out->hiddenMs = out->exitMs;
    if (tool.state() != QProcess::NotRunning) {
        std::fprintf(stderr, "bench_close: still running 10 s after the close request\n");
        tool.kill();
        tool.waitForFinished(2000);
    } else if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "bench_close: the program ended with code %d\n", tool.exitCode());
    }
    out->errors = tool.readAllStandardError().trimmed();
    if (!minimal) {
        sim.terminate();
        sim.waitForFinished(3000);
    }
    return true;
}

struct Spread
{
    double median, q1, q3, min, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v[n / 2], v[n / 4], v[(3 * n) / 4], v.front(), v.back()};
}

void printRow(const char *name, const char *what, const std::vector<double> &ms, double anchor)
{
    const Spread s = spread(ms);
    std::printf("  %-16s %-13s median %4.0f ms  quartiles %4.0f-%4.0f  min %4.0f  max %4.0f", name, what, s.median,
                s.q1, s.q3, s.min, s.max);
    if (anchor > 0)
        std::printf("   %.1f x the minimal program", s.median / anchor);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--minimal")
        return minimalProgram(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_close: no X display (run it under Xvfb with DISPLAY set)\n");
        return 2;
    }
    XSetErrorHandler(ignoreXError);

    // [program]: 0 is the minimal one. One home each, so caches are warm after the first run.
    std::vector<double> hidden[2], exited[2];
    QTemporaryDir home[2];
    for (int round = 0; round < runs; ++round) {
        for (int program = 0; program < 2; ++program) {
            Close c;
            if (!closeOnce(display, program == 0, home[program].path(), &c))
                return 2;
            hidden[program].push_back(c.hiddenMs);
            exited[program].push_back(c.exitMs);
            if (program == 1)
                std::printf("run %d: window gone %.0f ms, process exited %.0f ms after the close request "
                            "(minimal program %.0f ms)%s%s\n",
                            round + 1, c.hiddenMs, c.exitMs, exited[0].back(),
                            c.errors.isEmpty() ? "" : "; it wrote: ", c.errors.constData());
            std::fflush(stdout);
        }
    }
    std::printf("close request to window gone and to process exit, %d alternating rounds:\n", runs);
    printRow("minimal Qt Quick", "window gone", hidden[0], 0);
    printRow("minimal Qt Quick", "exited", exited[0], 0);
    printRow("OstraDesktop", "window gone", hidden[1], spread(hidden[0]).median);
    printRow("OstraDesktop", "exited", exited[1], spread(exited[0]).median);
    XCloseDisplay(display);
    return 0;
}
