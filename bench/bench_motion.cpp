// The replay and time-lapse pages' per-tick work, against their 20 ms and
// 100 ms ticks: one sampler tick of the replay page (sample, time text,
// line, list entry) and one drawing pass of the time-lapse area with 200
// points (both curves sampled once per pixel and painted), offscreen with
// the software renderer.
#include "app/CurvePlot.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// Loads a QML scene from a string, then times its functions and the plot's painting one after
// another and prints a mean in microseconds for each. The scene's time functions read their own
// clock and hand back elapsed milliseconds through a QVariant, while the resample and paint loops
// are timed here with a QElapsedTimer. Order matters: the platform and backend are chosen before
// any window exists, and setPoints fills the area's stops before the drawing passes run.
int main(int argc, char *argv[])
{
    // Must precede QGuiApplication, whose constructor loads the platform plugin. A platform
    // already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt Quick takes the backend when the first QQuickWindow is made, so this has to come before
    // component.create().
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Resources linked in from a static library are registered only by an explicit call, and the
    // scene imports qrc:/ paths.
    Q_INIT_RESOURCE(ostra_ui);
    CurvePlot::registerQmlTypes();

    // The drawing area needs only the palette; the helpers are plain scripts.
    const QByteArray scene = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/Helper"
import "qrc:/Components/TimeLapse"
import "qrc:/Helper/RecordText.js" as RT
import "qrc:/Helper/TimeLapseMath.js" as TL
import Ostra.TimeLapse 1.0
Window {
    width: 1000; height: 700; visible: true
    V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
    property alias path: area
    ListModel { id: lines }
    property var samples: []
    property int ticks: 0
    // One replay-page sampler tick, as the page does it.
    function samplerTick() {
        ticks += 1
        var s = { index: ticks, time: RT.timeText(ticks), tilt: 10.25 * Math.sin(ticks), roll: 0.5, pan: -3.75 }
        samples.push(s)
        lines.append({ line: RT.sampleLine(s) })
    }
    function timeTicks(n) { var t = Date.now(); for (var k = 0; k < n; ++k) samplerTick(); return Date.now() - t }
    function setPoints(count) {
        var stops = []
        for (var i = 0; i < count; ++i)
            stops.push({ x: area.w * i / (count - 1), tilt: (i * 37) % area.h, pan: (i * 53) % area.h, limit: i === 0 || i === count - 1 })
        area.stops = stops
    }
    // One run step as the page makes it: the time line and the marker move.
    function timeSteps(n) {
        var t = Date.now()
        for (var k = 0; k < n; ++k) { area.markerIndex = k % area.count; area.timeX = area.w * (k % area.count) / area.count }
        return Date.now() - t
    }
    function timePlain(n) {
        var pts = []
        for (var i = 0; i < 200; ++i) pts.push({ x: 800 * i / 199, y: (i * 37) % 400 })
        var t = Date.now()
        for (var k = 0; k < n; ++k) MonotoneCurve.sampleCurve(pts, 800, 400, 800)
        return Date.now() - t
    }
    function timeSampling(n) {
        var t = Date.now()
        for (var k = 0; k < n; ++k) area.resample()
        return Date.now() - t
    }
    V_TimelapsePath { id: area; width: 800; height: 400; running: true; timeX: 400; markerIndex: 300; checked: 1 }
}
)";
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The URL is the base for relative paths and the name shown in error messages; the text itself
    // comes from scene.
    component.setData(scene, QUrl(QStringLiteral("qrc:/bench_motion.qml")));
    QObject *root = component.create();
    if (!root) {
        std::fprintf(stderr, "bench_motion: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // A timeout here is only reported, and the measurements still run.
    if (!QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(root)))
        std::fprintf(stderr, "bench_motion: the window was not exposed\n");

    QVariant ms;
    const int ticks = 3000; // a minute of recording
    // QML functions take and return QVariant, so both the argument and the result must be declared
    // as such for the call to match.
    QMetaObject::invokeMethod(root, "timeTicks", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, ticks));
    // Date.now() counts whole milliseconds, so one tick is too short to time alone. For example,
    // 45 ms over 3000 ticks gives 15 us each.
    const double tickUs = ms.toDouble() * 1000.0 / ticks;

    // Spreads the points evenly from x = 0 to the full width (i = 199 gives w * 199 / 199) and
    // marks the first and last as limits.
    QMetaObject::invokeMethod(root, "setPoints", Q_ARG(QVariant, 200));
    // A pass is what an edit costs on the page: both curves sampled again and
    // the plot's repaint scheduled. The rasterising that follows on the next
    // frame is timed apart, painting the plot into an image of its size.
    QObject *area = root->property("path").value<QObject *>();
    // Searches the area's descendants by object name and type, and gives null if either the area
    // or such a child is absent.
    auto *plot = area ? area->findChild<CurvePlot *>(QStringLiteral("timelapseCanvas")) : nullptr;
    if (!plot) {
        std::fprintf(stderr, "bench_motion: no plot in the drawing area\n");
        return 1;
    }
    const int passes = 200;
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < passes; ++k)
        QMetaObject::invokeMethod(area, "resample");
    // Nanoseconds to microseconds, then per pass: 30,000,000 ns is 30,000 us, or 150 us for each
    // of 200 passes.
    const double passUs = clock.nsecsElapsed() / 1000.0 / passes;
    QImage image(plot->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const int paints = 20;
    clock.restart();
    for (int k = 0; k < paints; ++k) {
        // Scoped to one iteration so that its destructor ends painting before the next painter
        // opens on the same image. Its setup and teardown are therefore part of the measured time.
        QPainter painter(&image);
        plot->paint(&painter);
    }
    const double paintUs = clock.nsecsElapsed() / 1000.0 / paints;
    // The same number of resample calls, but looped inside the script, so the cost of invoking
    // each one from C++ stays out of this figure.
    QMetaObject::invokeMethod(root, "timeSampling", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, passes));
    const double sampleUs = ms.toDouble() * 1000.0 / passes;

    std::printf("replay sampler tick (sample, time text, line, list entry), mean over %d ticks: %.1f us (tick every "
                "20000 us)\n",
                ticks, tickUs);
    std::printf("time-lapse drawing pass, 200 points, 800 px wide (both curves sampled, repaint scheduled), mean over "
                "%d: %.1f us "
                "(step every 100000 us)\n",
                passes, passUs);
    std::printf("  rasterising the plot (grid, labels, both curves) into a %dx%d image, mean over %d: %.1f us\n",
                image.width(), image.height(), paints, paintUs);
    std::printf("  of which sampling both curves: %.1f us\n", sampleUs);
    // The script builds its 200-point list before starting its clock, so only the sampleCurve
    // calls are counted.
    QMetaObject::invokeMethod(root, "timePlain", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, 400));
    std::printf("  one curve from a plain list: %.1f us\n", ms.toDouble() * 1000.0 / 400);
    // The marker index wraps at area.count, so the 2000 steps go over the points again and again.
    QMetaObject::invokeMethod(root, "timeSteps", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, 2000));
    std::printf("time-lapse run step (time line and marker moved, curves not repainted), mean over 2000: %.1f us\n",
                ms.toDouble() * 1000.0 / 2000);
    // create() leaves ownership with the caller, and the window has to go before the engine, which
    // is destroyed when main returns.
    delete root;
    return 0;
}
