// How soon the window finds the gimbal and has its parameters: the real
// OstraDesktop process (offscreen, its own HOME), the virtual gimbal in a
// process of its own on a pseudo-terminal in the extra-ports setting, and
// 0, 1, 2 or 4 silent ports (ostra-gimbal-sim --silent) listed before it.
//   start to ready:   from starting the process to its support log saying the
//                     parameters are in ("gimbal model ..."), printed also as
//                     a ratio to the run without silent ports (the anchor)
//   plugged in:       the gimbal's port appearing 3 s after the start, timed
//                     from the moment it appeared to "gimbal connected" and to
//                     the parameters being in
// Usage: bench_search [runs] (default 3)
#include "BenchWait.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kApp = QStringLiteral(OSTRA_BINARY_DIR "/OstraDesktop");
const QString kSim = QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim");

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_STATE_HOME", home + "/state");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// A simulator registered as an extra port; returns once its device is listed.
std::unique_ptr<QProcess> startSim(const QString &home, bool silent)
{
    auto sim = std::make_unique<QProcess>();
    sim->setProcessEnvironment(environmentFor(home));
    QStringList args = {"--serial", "--register-extra-port"};
    if (silent)
        args << "--silent";
    sim->start(kSim, args);
    if (!sim->waitForStarted(5000))
        return nullptr;
    QByteArray out;
    const bool ready = waitFor(
        [&] {
            out += sim->readAllStandardOutput();
            return out.contains("serial: ");
        },
        10000);
    return ready ? std::move(sim) : nullptr;
}

void stop(QProcess &p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(2000);
    }
}

struct Run
{
    double readyMs = -1;
    double connectedMs = -1;
};

// Milliseconds from `clock`'s start until the log holds `text`; -1 past the bound.
double whenLogged(const QString &log, const char *text, const QElapsedTimer &clock, int timeoutMs)
{
    double at = -1;
    waitFor(
        [&] {
            QFile f(log);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) {
                at = double(clock.nsecsElapsed()) / 1e6;
                return true;
            }
            return false;
        },
        timeoutMs);
    return at;
}

Run runOnce(int silentPorts, bool pluggedLater)
{
    Run r;
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> sims;
    for (int i = 0; i < silentPorts; ++i) {
        sims.push_back(startSim(home.path(), true));
        if (!sims.back())
            return r;
    }
    if (!pluggedLater) {
        sims.push_back(startSim(home.path(), false));
        if (!sims.back())
            return r;
    }
    const QString log = home.path() + "/run.log";
    QProcess app;
    app.setProcessEnvironment(environmentFor(home.path()));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    app.start(kApp, {"--log", log});
    if (!app.waitForStarted(10000))
        return r;
    if (pluggedLater) {
        while (clock.elapsed() < 3000)
            spin(10);
        sims.push_back(startSim(home.path(), false));
        if (!sims.back())
            return r;
        clock.restart();
    }
    r.connectedMs = whenLogged(log, "gimbal connected", clock, 60000);
    r.readyMs = whenLogged(log, "gimbal model", clock, 60000);
    stop(app);
    for (auto &sim : sims)
        stop(*sim);
    return r;
}

double median(std::vector<double> v)
{
    v.erase(std::remove(v.begin(), v.end(), -1.0), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    if (!QFile::exists(kApp) || !QFile::exists(kSim)) {
        std::fprintf(stderr, "bench_search: build OstraDesktop and ostra-gimbal-sim first\n");
        return 2;
    }
    std::printf("start to parameters ready, OstraDesktop offscreen, gimbal in its own process, %d runs each\n", runs);
    double anchor = -1;
    for (int silent : {0, 1, 2, 4}) {
        std::vector<double> ready, connected;
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(silent, false);
            ready.push_back(r.readyMs);
            connected.push_back(r.connectedMs);
        }
        const double m = median(ready);
        if (silent == 0)
            anchor = m;
        std::printf("  %d silent ports first: connected %7.0f ms, ready %7.0f ms  (%.2f x no silent port)\n", silent,
                    median(connected), m, anchor > 0 && m > 0 ? m / anchor : 0.0);
    }
    std::vector<double> ready, connected;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(0, true);
        ready.push_back(r.readyMs);
        connected.push_back(r.connectedMs);
    }
    std::printf("  plugged in 3 s after the start: connected %7.0f ms after it appeared, ready %7.0f ms\n",
                median(connected), median(ready));
    return 0;
}
