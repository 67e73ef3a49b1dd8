// The replay and time-lapse pages' per-tick work, against their 20 ms and
// 100 ms ticks: one sampler tick of the replay page (sample, time text,
// line, list entry) and one drawing pass of the time-lapse area with 200
// points (both curves sampled once per pixel and painted), offscreen with
// the software renderer.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    Q_INIT_RESOURCE(ostra_ui);

    // The drawing area needs only the palette; the helpers are plain scripts.
    const QByteArray scene = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/Helper"
import "qrc:/Components/TimeLapse"
import "qrc:/Helper/RecordText.js" as RT
import "qrc:/Helper/TimeLapseMath.js" as TL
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
    function timePasses(n) {
        var canvas = null
        for (var i = 0; i < area.children.length; ++i)
            if (area.children[i].objectName === "timelapseCanvas") canvas = area.children[i]
        var ctx = canvas.getContext("2d")
        var t = Date.now()
        for (var k = 0; k < n; ++k) { area.resample(); area.paintOn(ctx) }
        return Date.now() - t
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
        for (var k = 0; k < n; ++k) TL.sampleCurve(pts, 800, 400, 800)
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
    component.setData(scene, QUrl(QStringLiteral("qrc:/bench_motion.qml")));
    QObject *root = component.create();
    if (!root) {
        std::fprintf(stderr, "bench_motion: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    if (!QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(root)))
        std::fprintf(stderr, "bench_motion: the window was not exposed\n");

    QVariant ms;
    const int ticks = 3000; // a minute of recording
    QMetaObject::invokeMethod(root, "timeTicks", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, ticks));
    const double tickUs = ms.toDouble() * 1000.0 / ticks;

    QMetaObject::invokeMethod(root, "setPoints", Q_ARG(QVariant, 200));
    QTest::qWait(100); // let the canvas get its context
    const int passes = 200;
    QMetaObject::invokeMethod(root, "timePasses", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, passes));
    const double passUs = ms.toDouble() * 1000.0 / passes;
    QMetaObject::invokeMethod(root, "timeSampling", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, passes));
    const double sampleUs = ms.toDouble() * 1000.0 / passes;

    std::printf("replay sampler tick (sample, time text, line, list entry), mean over %d ticks: %.1f us (tick every 20000 us)\n",
                ticks, tickUs);
    std::printf("time-lapse drawing pass, 200 points, 800 px wide (both curves sampled and painted), mean over %d: %.1f us "
                "(step every 100000 us)\n", passes, passUs);
    std::printf("  of which sampling both curves: %.1f us\n", sampleUs);
    QMetaObject::invokeMethod(root, "timePlain", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, 400));
    std::printf("  one curve from a plain list: %.1f us\n", ms.toDouble() * 1000.0 / 400);
    QMetaObject::invokeMethod(root, "timeSteps", Q_RETURN_ARG(QVariant, ms), Q_ARG(QVariant, 2000));
    std::printf("time-lapse run step (time line and marker moved, curves not repainted), mean over 2000: %.1f us\n",
                ms.toDouble() * 1000.0 / 2000);
    delete root;
    return 0;
}
