// The sweep chart as drawn: each series' columns on screen where the values
// put them, one scene node per series however many points are added, and an
// empty chart after the pen wraps. The window is on an X server of the
// test's own, so that what is grabbed is what the window shows (the software
// renderer repaints only what changed). Run with the software renderer (as
// the application picks here) and, with --opengl, with Qt Quick's default
// OpenGL renderer.
#include "app/SweepChart.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

bool g_opengl = false;

const char kScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import "qrc:/Components"
Window {
    id: root
    width: 320; height: 180; visible: true; color: "black"
    property var values: [0, 0, 0]
    property alias chart: chart
    V_RealtimeChart {
        id: chart
        x: 20; y: 10; width: 240; height: 150
        running: true
        series: [
            { value: function () { return root.values[0] }, zero: 30, gain: 20, color: "#00ff00" },
            { value: function () { return root.values[1] }, zero: 75, gain: 20, color: "#ffff00" },
            { value: function () { return root.values[2] }, zero: 120, gain: 20, color: "#00ffff" }
        ]
    }
}
)";

const QColor kColors[] = {QColor("#00ff00"), QColor("#ffff00"), QColor("#00ffff")};
const int kZero[] = {30, 75, 120};
const QPoint kOrigin(20, 10);

// A value per series and tick: slow waves of different phase, and the third
// series beyond the chart's range at times (drawn at its edge).
double valueAt(int series, int tick)
{
    const double v = std::sin(tick / 9.0 + series * 2.1) * (series == 2 ? 1.6 : 0.9);
    return v;
}

int rowOf(int series, double v)
{
    return kZero[series] - int(std::lround(qBound(-1.0, v, 1.0) * 20));
}

} // namespace

class SweepChartTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_chart = nullptr;
    QQuickItem *m_pen = nullptr;
    // Frames synchronised and the last one of them on screen; the OpenGL
    // renderer swaps on a thread of its own.
    std::atomic<int> m_syncs{0};
    std::atomic<int> m_shown{0};

    void setValues(int tick)
    {
        m_window->setProperty("values", QVariantList{valueAt(0, tick), valueAt(1, tick), valueAt(2, tick)});
    }
    void tick() { QVERIFY(QMetaObject::invokeMethod(m_chart, "tick")); }
    // Waits until what was asked so far is on screen.
    void waitForFrame()
    {
        // The GUI thread waits while a frame is synchronised, so one counted
        // after this point took in every change made before it.
        const int next = m_syncs + 1;
        m_window->update();
        QTRY_VERIFY_WITH_TIMEOUT(m_shown >= next, 20000);
    }
    // The first row of a chart column that is neither background nor a zero line.
    QString columnOutside(const QImage &image, int column)
    {
        for (int row = 0; row < int(m_chart->height()); ++row) {
            const QColor seen = image.pixelColor(kOrigin.x() + column, kOrigin.y() + row);
            const bool zeroLine = row == kZero[0] || row == kZero[1] || row == kZero[2];
            if (seen != (zeroLine ? QColor(Qt::white) : QColor(Qt::black)))
                return QStringLiteral("column %1 row %2 is %3").arg(column).arg(row).arg(seen.name());
        }
        return QString();
    }
    QImage picture()
    {
        waitForFrame();
        const QImage image = m_window->grabWindow();
        [&] { QCOMPARE(image.size(), m_window->size()); }();
        return image;
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(ostra_ui);
        SweepChart::registerType();
        m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get());
        component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_sweepchart.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        connect(
            m_window.get(), &QQuickWindow::afterSynchronizing, this, [this] { ++m_syncs; }, Qt::DirectConnection);
        connect(
            m_window.get(), &QQuickWindow::frameSwapped, this, [this] { m_shown = m_syncs.load(); },
            Qt::DirectConnection);
        m_chart = qvariant_cast<QQuickItem *>(m_window->property("chart"));
        QVERIFY(m_chart);
        m_pen = m_chart->findChild<QQuickItem *>(QStringLiteral("chartPen"));
        QVERIFY(m_pen);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), 20000));
        waitForFrame();
        const auto api = m_window->rendererInterface()->graphicsApi();
        QCOMPARE(api, g_opengl ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_engine.reset();
    }

    void seriesAreDrawnWhereTheirValuesPutThem()
    {
        // Ticks one at a time with a frame between some, and in bursts
        // between others: both the one-column and the many-column updates.
        const int ticks = 150;
        for (int t = 0; t < ticks; ++t) {
            setValues(t);
            tick();
            if (t > 0 && (t % 7 == 0 || t > ticks - 5)) {
                waitForFrame();
                QCOMPARE(m_pen->property("nodes").toInt(), 3);
            }
        }
        QCOMPARE(m_chart->property("_x").toInt(), ticks);
        QCOMPARE(m_pen->property("segments").toInt(), 3 * (ticks - 1));
        const QImage image = picture();
        // Tick t is drawn at column t + 1, from the row of tick t - 1 to its own.
        for (int t = 1; t < ticks; ++t) {
            const int column = kOrigin.x() + t + 1;
            for (int s = 0; s < 3; ++s) {
                const int from = rowOf(s, valueAt(s, t - 1)), to = rowOf(s, valueAt(s, t));
                for (int row = qMin(from, to); row <= qMax(from, to); ++row) {
                    const QColor seen = image.pixelColor(column, kOrigin.y() + row);
                    if (seen != kColors[s])
                        QFAIL(qPrintable(QStringLiteral("series %1, tick %2: row %3 is %4, not %5")
                                             .arg(s)
                                             .arg(t)
                                             .arg(row)
                                             .arg(seen.name(), kColors[s].name())));
                }
                // Rows clear of every series stay the background.
                const int clear = qMax(from, to) + 3;
                bool otherSeries = false;
                for (int o = 0; o < 3; ++o) {
                    const int a = rowOf(o, valueAt(o, t - 1)), b = rowOf(o, valueAt(o, t));
                    otherSeries |= clear >= qMin(a, b) && clear <= qMax(a, b);
                }
                if (!otherSeries && clear != kZero[0] && clear != kZero[1] && clear != kZero[2])
                    QCOMPARE(image.pixelColor(column, kOrigin.y() + clear), QColor(Qt::black));
            }
        }
        // Nothing right of the pen but the zero lines.
        QCOMPARE(columnOutside(image, ticks + 2), QString());
    }

    void wrappingEmptiesTheChart()
    {
        // Past the right edge the chart starts again from the left, empty.
        const int width = int(m_chart->width());
        int t = m_chart->property("_x").toInt();
        while (m_chart->property("_x").toInt() != 0) {
            QVERIFY(t < 10 * width);
            setValues(++t);
            tick();
        }
        for (int i = 0; i < 5; ++i) {
            setValues(1000 + i);
            tick();
        }
        const QImage image = picture();
        QCOMPARE(m_pen->property("nodes").toInt(), 3);
        QCOMPARE(m_pen->property("segments").toInt(), 3 * 4);
        // Columns of the sweep before, now cleared: only the background and the zero lines.
        for (int column = 10; column < width - 2; ++column)
            QCOMPARE(columnOutside(image, column), QString());
        // The new sweep's columns are drawn.
        for (int s = 0; s < 3; ++s)
            QCOMPARE(image.pixelColor(kOrigin.x() + 5, kOrigin.y() + rowOf(s, valueAt(s, 1004))), kColors[s]);
    }
};

int main(int argc, char *argv[])
{
    // --opengl: Qt Quick's default renderer instead of the software one the
    // test runner sets.
    QVector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--opengl") == 0)
            g_opengl = true;
        else
            args.append(argv[i]);
    }
    if (g_opengl)
        qunsetenv("QT_QUICK_BACKEND");
    XServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "tst_sweepchart: Xvfb did not start\n");
        return 1;
    }
    int count = args.size();
    QGuiApplication app(count, args.data());
    SweepChartTest test;
    return QTest::qExec(&test, count, args.data());
}

#include "tst_sweepchart.moc"
