// Start-up as a user meets it: from starting the OstraDesktop process to its
// first drawn frame (its support log says "first frame drawn"), against a
// minimal Qt Quick program (this bench run with --minimal: one window, one
// rectangle) timed the same way. The application makes its own renderer
// choice; the minimal program gets the same one (the software scene graph,
// which the application picks where there is no GPU). Offscreen by default,
// or on an X display with --x11 (for example under xvfb-run). Cold: a fresh
// cache folder each run (no QML disk cache, no cache of the application);
// warm: one folder, filled by a first start. Rounds alternate the two
// programs so a change of machine load hits both. Also the peak memory
// (VmHWM) of each, read at that frame.
// Usage: bench_first_frame [runs] [--x11] (default 7 runs)
#include "BenchWait.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kApp = QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop");

int minimalProgram(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                    "Window { visible: true; width: 1000; height: 750; color: \"#10181c\"\n"
                    "  Rectangle { width: 200; height: 200; anchors.centerIn: parent; color: \"#00ffff\" } }\n");
    for (QObject *root : engine.rootObjects())
        if (auto *window = qobject_cast<QQuickWindow *>(root))
            QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
                std::puts("first frame drawn");
                std::fflush(stdout);
            });
    return app.exec();
}

long peakKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Start
{
    double ms = -1;
    long peakKb = -1;
};

Start startOnce(bool minimal, bool x11, const QString &home, const QString &cache)
{
    Start s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CACHE_HOME", cache);
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("QT_QPA_PLATFORM", x11 ? "xcb" : "offscreen");
    // The application chooses for itself, as it does for a user.
    env.remove("QT_QUICK_BACKEND");
    env.remove("QMLSCENE_DEVICE");
    if (minimal)
        env.insert("QT_QUICK_BACKEND", "software");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString log = home + "/run.log";
    QFile::remove(log);
    QElapsedTimer clock;
    clock.start();
    if (minimal)
        p.start(QCoreApplication::applicationFilePath(), {"--minimal"});
    else
        p.start(kApp, {"--log", log});
    QByteArray out;
    const bool drawn = waitFor(
        [&] {
            if (minimal) {
                out += p.readAllStandardOutput();
                return out.contains("first frame drawn");
            }
            QFile f(log);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("first frame drawn");
        },
        60000);
    if (drawn) {
        s.ms = double(clock.nsecsElapsed()) / 1e6;
        s.peakKb = peakKb(p.processId());
    }
    p.kill();
    p.waitForFinished(5000);
    return s;
}

template <class T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T(-1) : v[v.size() / 2];
}

struct Series
{
    std::vector<double> ms;
    std::vector<long> peak;
    void add(const Start &s)
    {
        if (s.ms < 0)
            return;
        ms.push_back(s.ms);
        peak.push_back(s.peakKb);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--minimal")
        return minimalProgram(argc, argv);
    QCoreApplication app(argc, argv);
    int runs = 7;
    bool x11 = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--x11")
            x11 = true;
        else
            runs = qMax(1, QByteArray(argv[i]).toInt());
    }
    if (!QFile::exists(kApp)) {
        std::fprintf(stderr, "bench_first_frame: build OstraDesktop first\n");
        return 2;
    }
    if (x11 && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_first_frame: --x11 needs an X display (xvfb-run -a bench_first_frame --x11)\n");
        return 2;
    }
    std::printf("start to first drawn frame, %s, median of %d alternating rounds\n", x11 ? "X display" : "offscreen",
                runs);

    // [program][warm]: program 0 is the minimal one.
    Series series[2][2];
    QTemporaryDir home[2];
    QTemporaryDir warmCache[2];
    for (int program = 0; program < 2; ++program)
        startOnce(program == 0, x11, home[program].path(), warmCache[program].path()); // fills the warm cache
    for (int round = 0; round < runs; ++round) {
        for (bool warm : {false, true}) {
            for (int program = 0; program < 2; ++program) {
                QTemporaryDir freshCache;
                series[program][warm].add(startOnce(program == 0, x11, home[program].path(),
                                                    warm ? warmCache[program].path() : freshCache.path()));
            }
        }
    }
    for (bool warm : {false, true}) {
        const double anchor = median(series[0][warm].ms);
        const long anchorPeak = median(series[0][warm].peak);
        for (int program = 0; program < 2; ++program) {
            const double m = median(series[program][warm].ms);
            const long pk = median(series[program][warm].peak);
            std::printf("  %-16s %-5s %7.0f ms  peak %6ld kB", program == 0 ? "minimal Qt Quick" : "OstraDesktop",
                        warm ? "warm" : "cold", m, pk);
            if (program == 1 && anchor > 0 && anchorPeak > 0)
                std::printf("   %.1f x the minimal program, memory %.1f x", m / anchor,
                            double(pk) / double(anchorPeak));
            std::printf("\n");
        }
    }
    return 0;
}
