// What the live screens cost on an X display (Xvfb): the application (the
// same start-up as OstraDesktop) in a process of its own, the virtual gimbal
// in another, once per Qt Quick renderer: OpenGL forced (on a machine
// without a GPU that is Mesa's llvmpipe), the application's own choice
// (QT_QUICK_BACKEND unset) and the software renderer. For each it prints the
// application's CPU over the measuring time (a) with the dashboard shown and
// the gimbal streaming and (b) with the monitor shown and the charts window
// open at 50 Hz, and the time one chart tick takes: the tick itself and the
// frame it causes (polish with the canvas paint, sync, render), measured
// inside the application process.
//
// The anchor is a minimal Qt Quick program rotating one square in a window of
// the application's size, with the same renderer, in a process of its own;
// rounds alternate anchor and application, and the figures are printed as
// ratios to it (medians over the rounds).
//
// Run under Xvfb: DISPLAY=:N bench_monitor [seconds] [opengl|default|software] [rounds]
// (30 s, all three renderers and 2 rounds when not given).
#include "app/RendererChoice.h"
#include "links/SerialLink.h"
#include "support/DesktopRun.h"
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs the event loop for a while without polling (a polling wait would add
// its own wake-ups to the figures).
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findIn(child, name))
            return found;
    return nullptr;
}

QString glRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return QStringLiteral("none");
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QStringLiteral("none");
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString r = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return r;
}

// Frames of one window: count, and the time from the frame's start (the
// window's update request, on the GUI thread) to the end of its sync (the
// GUI thread is blocked until then) and to the swap (the frame is on screen).
// Sync and swap come from the render thread under the threaded render loop.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QQuickWindow *w)
        : m_window(w)
    {
        m_clock.start();
        w->installEventFilter(this);
        connect(
            w, &QQuickWindow::afterSynchronizing, this,
            [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_start >= 0)
                    m_sync = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        connect(
            w, &QQuickWindow::frameSwapped, this,
            [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_frames;
                if (m_start >= 0 && m_recording) {
                    const qint64 end = m_clock.nsecsElapsed();
                    m_total.push_back((end - m_start) / 1e3);
                    if (m_sync >= m_start)
                        m_gui.push_back((m_sync - m_start) / 1e3);
                }
                m_start = -1;
            },
            Qt::DirectConnection);
    }
    ~FrameWatch() override { m_window->removeEventFilter(this); }

    void record(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recording = on;
        m_total.clear();
        m_gui.clear();
        m_frames = 0;
    }
    int frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    std::vector<double> total()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }
    std::vector<double> gui()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gui;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_window && e->type() == QEvent::UpdateRequest) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_start < 0)
                m_start = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    QQuickWindow *m_window;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    qint64 m_start = -1;
    qint64 m_sync = -1;
    bool m_recording = false;
    int m_frames = 0;
    std::vector<double> m_total;
    std::vector<double> m_gui;
};

struct Stats
{
    double median = 0, p95 = 0, max = 0;
    size_t n = 0;
};

Stats stats(std::vector<double> v)
{
    Stats s;
    s.n = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, size_t(v.size() * 0.95))];
    s.max = v.back();
    return s;
}

// The application process: the normal start-up with a driver that goes to
// the screens and measures.
int runApplication(int argc, char *argv[], int seconds)
{
    int status = 0;
    DesktopRun app;
    // The gimbal is the parent's ostra-gimbal-sim, in a process of its own.
    app.withGimbal = false;
    const int failures = app.exec(argc, argv, DesktopRun::Point::ParametersReady, [&] {
        UiDriver ui(*app.engine());
        auto fail = [&](const char *why) {
            std::printf("  FAILED: %s\n", why);
            std::fflush(stdout);
            status = 3;
            return 1;
        };
        QQuickWindow *main = ui.window();
        const auto api = main->rendererInterface()->graphicsApi();
        std::printf("  renderer: %s%s\n", api == QSGRendererInterface::Software ? "software" : "OpenGL",
                    api == QSGRendererInterface::Software ? "" : qPrintable(" (" + glRenderer() + ")"));
        idle(3000);

        FrameWatch mainFrames(main);
        mainFrames.record(true);
        double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        idle(seconds * 1000);
        double cpu = cpuSeconds() - cpu0;
        double elapsed = wall.elapsed() / 1000.0;
        std::printf("  (a) dashboard shown, gimbal streaming: CPU %.1f %% of one core over %.1f s, %.1f frames/s\n",
                    100.0 * cpu / elapsed, elapsed, mainFrames.frames() / elapsed);
        std::printf("figure dashboard %.3f\n", 100.0 * cpu / elapsed);
        std::fflush(stdout);

        if (!ui.click("menuMonitor")
            || !UiDriver::waitFor(
                [&] { return ui.item("monitorChart") && ui.read("monitorSubPage", "scale").toDouble() == 1.0; }, 5000))
            return fail("the monitor did not open");
        auto *charts = main->findChild<QQuickWindow *>("chartsWindow");
        if (!charts || !ui.click("chartsFullScreen") || !UiDriver::waitFor([&] { return charts->isVisible(); }, 5000)
            || !UiDriver::waitFor([&] { return findIn(charts->contentItem(), "chartTilt") != nullptr; }, 5000))
            return fail("the charts window did not open");
        QQuickItem *screen = findIn(charts->contentItem(), "realTimeCharts");
        QQuickItem *tilt = findIn(charts->contentItem(), "chartTilt");
        QMetaObject::invokeMethod(screen, "setFrequency", Q_ARG(QVariant, 50));
        idle(3000);

        FrameWatch chartFrames(charts);
        chartFrames.record(true);
        mainFrames.record(true);
        const int ticks0 = tilt->property("ticks").toInt();
        cpu0 = cpuSeconds();
        wall.restart();
        idle(seconds * 1000);
        cpu = cpuSeconds() - cpu0;
        elapsed = wall.elapsed() / 1000.0;
        const int ticks = tilt->property("ticks").toInt() - ticks0;
        std::printf("  (b) monitor shown, charts window at 50 Hz: CPU %.1f %% of one core over %.1f s; "
                    "%.1f chart ticks/s, charts window %.1f frames/s, main window %.1f frames/s\n",
                    100.0 * cpu / elapsed, elapsed, ticks / elapsed, chartFrames.frames() / elapsed,
                    mainFrames.frames() / elapsed);
        std::printf("figure charts %.3f\n", 100.0 * cpu / elapsed);
        std::printf("      CPU per chart tick (all the process did, divided by the ticks): %.0f us\n",
                    ticks > 0 ? cpu * 1e6 / ticks : 0.0);
        const Stats frame = stats(chartFrames.total());
        const Stats gui = stats(chartFrames.gui());
        std::printf("      one tick's frame in the charts window, update request to swap: median %.0f us, "
                    "95th percentile %.0f us, max %.0f us (%zu frames)\n",
                    frame.median, frame.p95, frame.max, frame.n);
        std::printf("      of it on the GUI thread (polish with the canvas paints, sync): median %.0f us, "
                    "95th percentile %.0f us\n",
                    gui.median, gui.p95);

        // The tick itself: the three charts take their next point and ask for a paint.
        std::vector<double> tickUs;
        QElapsedTimer t;
        for (int i = 0; i < 200; ++i) {
            t.start();
            QMetaObject::invokeMethod(screen, "tick");
            tickUs.push_back(t.nsecsElapsed() / 1e3);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        const Stats tk = stats(tickUs);
        std::printf("      the tick handler (three charts): median %.0f us, max %.0f us\n", tk.median, tk.max);
        std::fflush(stdout);
        chartFrames.record(false);
        mainFrames.record(false);
        app.closeRequested = true;
        charts->close();
        main->close();
        return 0;
    });
    return status ? status : (failures ? 3 : 0);
}

// The anchor: one square turning, nothing else.
int runAnchor(int argc, char *argv[], int seconds)
{
    QGuiApplication app(argc, argv);
    RendererChoice::apply();
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    width: 1000; height: 750; visible: true; color: "black"
    Rectangle {
        width: 120; height: 120; anchors.centerIn: parent; color: "steelblue"
        RotationAnimation on rotation { from: 0; to: 360; duration: 4000; loops: Animation.Infinite }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 3;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    const auto api = window->rendererInterface()->graphicsApi();
    idle(3000);
    FrameWatch frames(window);
    frames.record(true);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf("  anchor (one square turning, %s): CPU %.1f %% of one core over %.1f s, %.1f frames/s\n",
                api == QSGRendererInterface::Software ? "software" : "OpenGL", 100.0 * cpu / elapsed, elapsed,
                frames.frames() / elapsed);
    std::printf("figure anchor %.3f\n", 100.0 * cpu / elapsed);
    std::fflush(stdout);
    return 0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs one child and echoes what it printed; its "figure <name> <value>" lines are collected.
bool runChild(const QProcessEnvironment &env, const QStringList &args, int limitSeconds,
              std::map<std::string, std::vector<double>> &figures)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(limitSeconds * 1000)) {
        std::fprintf(stderr, "bench_monitor: %s did not finish\n", qPrintable(args.first()));
        child.kill();
        child.waitForFinished(3000);
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("figure ")) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3)
                figures[f[1].toStdString()].push_back(f[2].toDouble());
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    std::fflush(stdout);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("  %s ended with %s %d\n", qPrintable(args.first()),
                    child.exitStatus() == QProcess::NormalExit ? "code" : "a crash, signal or code", child.exitCode());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--app") == 0) {
        int one = 1;
        return runApplication(one, argv, std::max(1, std::atoi(argv[2])));
    }
    if (argc > 2 && qstrcmp(argv[1], "--anchor") == 0) {
        int one = 1;
        return runAnchor(one, argv, std::max(1, std::atoi(argv[2])));
    }
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_monitor: no X display (run it under Xvfb with DISPLAY set)\n");
        return 2;
    }
    struct Renderer
    {
        const char *name;
        const char *title;
        const char *backend; // null: unset
    };
    const Renderer renderers[] = {{"opengl", "Qt Quick's default renderer, forced (QT_QUICK_BACKEND=opengl)", "opengl"},
                                  {"default", "the application's own choice (QT_QUICK_BACKEND unset)", nullptr},
                                  {"software", "the software renderer (QT_QUICK_BACKEND=software)", "software"}};
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int failures = 0;
    for (const Renderer &r : renderers) {
        if (!only.isEmpty() && only != QLatin1String("all") && only != QLatin1String(r.name))
            continue;
        std::printf("%s\n", r.title);
        std::fflush(stdout);
        std::map<std::string, std::vector<double>> figures;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", home.path());
            env.insert("XDG_CONFIG_HOME", home.path() + "/config");
            env.insert("XDG_DATA_HOME", home.path() + "/data");
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.remove("QT_QUICK_BACKEND");
            env.remove("QMLSCENE_DEVICE");
            if (r.backend)
                env.insert("QT_QUICK_BACKEND", r.backend);

            // Alternating, so that a change of the machine's load falls on both.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    if (!runChild(env, {"--anchor", QString::number(seconds)}, seconds + 60, figures))
                        ++failures;
                    continue;
                }
                QProcess sim;
                sim.setProcessEnvironment(env);
                sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                sim.start(QStringLiteral(OSTRA_BINARY_DIR "/ostra-gimbal-sim"), {"--serial", "--register-extra-port"});
                if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
                    std::fprintf(stderr, "bench_monitor: the virtual gimbal did not start\n");
                    return 2;
                }
                if (!runChild(env, {"--app", QString::number(seconds)}, 2 * seconds + 150, figures))
                    ++failures;
                sim.terminate();
                sim.waitForFinished(3000);
            }
        }
        const double anchor = median(figures["anchor"]);
        const double dashboard = median(figures["dashboard"]);
        const double charts = median(figures["charts"]);
        std::printf("  over %d rounds (medians): anchor %.2f %%, dashboard %.2f %% (%.2fx the anchor), "
                    "charts window at 50 Hz %.2f %% (%.2fx the anchor) of one core\n",
                    rounds, anchor, dashboard, anchor > 0 ? dashboard / anchor : 0.0, charts,
                    anchor > 0 ? charts / anchor : 0.0);
        std::fflush(stdout);
    }
    std::printf("goals: dashboard at most 3 %% of one core, charts at 50 Hz at most 8 %%, with the application's "
                "own renderer\n");
    return failures ? 1 : 0;
}
