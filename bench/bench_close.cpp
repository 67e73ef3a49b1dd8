// How long a user waits for the application to go away: the real
// OstraDesktop process on an X display (Xvfb), the virtual gimbal in its own
// process, the close request sent the way a window manager sends it
// (WM_DELETE_WINDOW), timed until the process has exited. Also prints
// anything the process wrote to its error output while closing.
//
// Run under Xvfb: DISPLAY=:N bench_close [runs]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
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

// The top-level window of `pid` whose title starts with "OstraDesktop".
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_close: no X display (run it under Xvfb with DISPLAY set)\n");
        return 2;
    }

    std::vector<double> closeMs;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "xcb");

        QProcess sim;
        sim.setProcessEnvironment(env);
        sim.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"), {"--serial", "--register-extra-port"});
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
            std::fprintf(stderr, "bench_close: the virtual gimbal did not start\n");
            return 2;
        }

        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop"), QStringList());
        if (!tool.waitForStarted(5000)) {
            std::fprintf(stderr, "bench_close: OstraDesktop did not start\n");
            return 2;
        }
        Window w = 0;
        QElapsedTimer wait;
        wait.start();
        while (!w && wait.elapsed() < 15000) {
            QThread::msleep(50);
            w = findWindow(display, DefaultRootWindow(display), "OstraDesktop");
        }
        if (!w) {
            std::fprintf(stderr, "bench_close: no OstraDesktop window\n");
            tool.kill();
            return 2;
        }
        // Let the splash find the gimbal so the close happens on a live link.
        if (tool.waitForFinished(8000)) {
            std::fprintf(stderr, "bench_close: OstraDesktop ended by itself: %s\n",
                         tool.readAllStandardError().constData());
            return 2;
        }
        tool.readAllStandardError();

        QElapsedTimer t;
        t.start();
        sendDelete(display, w);
        if (!tool.waitForFinished(10000)) {
            std::fprintf(stderr, "bench_close: still running 10 s after the close request\n");
            tool.kill();
            tool.waitForFinished(2000);
        }
        const double ms = t.nsecsElapsed() / 1e6;
        closeMs.push_back(ms);
        const QByteArray err = tool.readAllStandardError().trimmed();
        std::printf("run %d: exited %.0f ms after the close request (exit code %d)%s%s\n", run + 1, ms, tool.exitCode(),
                    err.isEmpty() ? "" : "; it wrote: ", err.constData());
        sim.terminate();
        sim.waitForFinished(3000);
    }
    std::sort(closeMs.begin(), closeMs.end());
    std::printf("close request to process exit: median %.0f ms, min %.0f ms, max %.0f ms over %d runs "
                "(the window asks the gimbal to stop streaming and quits once that is on the wire)\n",
                closeMs[closeMs.size() / 2], closeMs.front(), closeMs.back(), int(closeMs.size()));
    XCloseDisplay(display);
    return 0;
}
