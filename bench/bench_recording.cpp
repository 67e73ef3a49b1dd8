// Session recordings as a user meets them: the application with the
// dashboard shown and the virtual gimbal in its own process streaming at the
// session's rates. Prints the process's CPU use with recording off and on
// (alternating windows, so drift shows), the size written per minute, and,
// for a one-hour log made from this run's recording, the time to open it in
// the window's replay and the time of seeks across it (forwards and back),
// screens bound as they are.
//   bench_recording [seconds per window, default 15]
#include "session/SessionRecorder.h"
#include "session/SessionReplay.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// CPU per wall second over a window of the running loop.
double cpuShare(int seconds)
{
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    UiDriver::waitFor([] { return false; }, seconds * 1000);
    return (cpuSeconds() - c0) / (wall.elapsed() / 1000.0);
}

// An hour of the recorded traffic: its records repeated, times running on.
bool makeHour(const QString &from, const QString &to, qint64 *records)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    struct Rec
    {
        quint64 t;
        QByteArray frame;
    };
    std::vector<Rec> recs;
    for (int at = 0; at + 11 <= bytes.size();) {
        const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
        const int len = p[8] == 0xFE ? 8 + p[9] : p[8] == 0xFD ? 12 + p[9] + ((p[10] & 1) ? 13 : 0) : -1;
        if (len < 0 || at + 8 + len > bytes.size())
            break;
        recs.push_back({qFromBigEndian<quint64>(p), bytes.mid(at + 8, len)});
        at += 8 + len;
    }
    if (recs.size() < 2)
        return false;
    const quint64 first = recs.front().t, span = recs.back().t - first + 10000;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray stamp(8, '\0');
    *records = 0;
    for (quint64 offset = 0; offset < 3600ULL * 1000000; offset += span) {
        QByteArray block;
        for (const Rec &r : recs) {
            qToBigEndian<quint64>(r.t + offset, reinterpret_cast<uchar *>(stamp.data()));
            block += stamp;
            block += r.frame;
            ++*records;
        }
        out.write(block);
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    const int window = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 15;

    DesktopRun app;
    app.gimbalInOwnProcess = true;
    char *appArgv[] = {argv[0], nullptr};
    const int failures = app.exec(1, appArgv, DesktopRun::Point::ParametersReady, [&] {
        UiDriver ui(*app.engine());
        auto *recorder = app.engine()->rootContext()->contextProperty("sessionRecorder").value<SessionRecorder *>();
        auto *replay = app.engine()->rootContext()->contextProperty("sessionReplay").value<SessionReplay *>();
        if (!recorder || !replay || !recorder->recording()) {
            std::fprintf(stderr, "bench_recording: no recording under way\n");
            return 1;
        }
        const QString file = recorder->currentFile();
        UiDriver::waitFor([] { return false; }, 2000); // the first read's burst over

        // Off and on in turn; the user's switch is the setting.
        std::vector<double> off, on;
        qint64 sizeBefore = 0, recordedMs = 0;
        for (int round = 0; round < 2; ++round) {
            ui.eval("recordingSettings.enabled = false");
            off.push_back(cpuShare(window));
            ui.eval("recordingSettings.enabled = true");
            sizeBefore = recorder->recording() ? QFileInfo(recorder->currentFile()).size() : 0;
            QElapsedTimer t;
            t.start();
            on.push_back(cpuShare(window));
            recorder->flush();
            recordedMs = t.elapsed();
        }
        std::printf("dashboard, gimbal streaming, recording off: %.2f %% of one core (windows of %d s: %.2f, %.2f)\n",
                    100 * (off[0] + off[1]) / 2, window, 100 * off[0], 100 * off[1]);
        std::printf("dashboard, gimbal streaming, recording on:  %.2f %% of one core (windows of %d s: %.2f, %.2f)\n",
                    100 * (on[0] + on[1]) / 2, window, 100 * on[0], 100 * on[1]);
        const qint64 grown = QFileInfo(recorder->currentFile()).size() - sizeBefore;
        std::printf("recording writes %.1f kB per minute (%.0f MB per hour)\n",
                    grown / 1024.0 * 60000.0 / qMax<qint64>(1, recordedMs),
                    grown / 1048576.0 * 3600000.0 / qMax<qint64>(1, recordedMs));

        // One hour of this traffic, opened and sought in the window's replay.
        recorder->flush();
        const QString hour = home.path() + "/hour.tlog";
        qint64 records = 0;
        if (!makeHour(recorder->currentFile().isEmpty() ? file : recorder->currentFile(), hour, &records)) {
            std::fprintf(stderr, "bench_recording: could not make the hour's log\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        const bool opened = replay->open(hour);
        const double openMs = t.nsecsElapsed() / 1e6;
        if (!opened) {
            std::fprintf(stderr, "bench_recording: %s\n", qPrintable(replay->error()));
            return 1;
        }
        replay->pause();
        std::printf("one-hour log (%lld records, %.1f MB): opened in %.1f ms\n", records,
                    QFileInfo(hour).size() / 1048576.0, openMs);
        std::vector<double> forward, back;
        QRandomGenerator rng(34);
        qint64 at = 0;
        for (int i = 0; i < 40; ++i) {
            const qint64 to = qint64(rng.bounded(double(replay->duration())));
            t.restart();
            replay->seek(to);
            (to >= at ? forward : back).push_back(t.nsecsElapsed() / 1e6);
            at = to;
            // Let the screens draw what the seek changed before the next one.
            QCoreApplication::processEvents();
        }
        std::printf("seek across it: forwards median %.2f ms, worst %.2f ms (%zu); back median %.2f ms, worst %.2f ms "
                    "(%zu)\n",
                    median(forward), forward.empty() ? 0 : *std::max_element(forward.begin(), forward.end()),
                    forward.size(), median(back), back.empty() ? 0 : *std::max_element(back.begin(), back.end()),
                    back.size());
        std::fflush(stdout);
        replay->close();
        app.closeRequested = true;
        ui.window()->close();
        return 0;
    });
    return failures ? 3 : 0;
}
