// Start-up as a user meets it: from starting the OstraDesktop process to its
// first drawn frame (its support log says "first frame drawn"), against a
// minimal Qt Quick program (this bench run with --minimal: one window, one
// rectangle) timed the same way, both offscreen on Qt Quick's software
// renderer. Cold: a fresh cache folder each run (no QML disk cache); warm:
// the same folder again. Also the peak memory (VmHWM) of each at that frame.
// Prints the figures and the ratios to the minimal program (the anchor).
// Usage: bench_first_frame [runs] (default 5)
#include <QCoreApplication>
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

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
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

Start startOnce(bool minimal, const QString &home, const QString &cache)
{
    Start s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CACHE_HOME", cache);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--minimal")
        return minimalProgram(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    if (!QFile::exists(kApp)) {
        std::fprintf(stderr, "bench_first_frame: build OstraDesktop first\n");
        return 2;
    }
    std::printf("start to first drawn frame, offscreen, software renderer, median of %d runs\n", runs);
    double anchor[2] = {-1, -1};
    long anchorPeak = -1;
    for (bool minimal : {true, false}) {
        for (bool warm : {false, true}) {
            std::vector<double> ms;
            std::vector<long> peak;
            QTemporaryDir home;
            QTemporaryDir sharedCache;
            if (warm)
                startOnce(minimal, home.path(), sharedCache.path()); // fills the cache
            for (int i = 0; i < runs; ++i) {
                QTemporaryDir freshCache;
                const Start s = startOnce(minimal, home.path(), warm ? sharedCache.path() : freshCache.path());
                if (s.ms >= 0) {
                    ms.push_back(s.ms);
                    peak.push_back(s.peakKb);
                }
            }
            const double m = median(ms);
            const long pk = median(peak);
            if (minimal) {
                anchor[warm] = m;
                anchorPeak = qMax(anchorPeak, pk);
            }
            std::printf("  %-16s %-5s %7.0f ms  peak %6ld kB", minimal ? "minimal Qt Quick" : "OstraDesktop",
                        warm ? "warm" : "cold", m, pk);
            if (!minimal && anchor[warm] > 0 && anchorPeak > 0)
                std::printf("   %.1f x the minimal program, memory %.1f x", m / anchor[warm],
                            double(pk) / double(anchorPeak));
            std::printf("\n");
        }
    }
    return 0;
}
