// A window the application's other windows cover completely draws nothing,
// and shows everything that changed meanwhile once it can be seen again: a
// sweep chart ticking under a covering window, on an X server of the test's
// own (no window manager: windows stack in the order they were shown or
// raised). Which arrangements count as covered: only a complete cover by
// windows above it.
#include "app/CoveredWindowGate.h"
#include "app/SweepChart.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>

namespace {

const char kScene[] = R"(
import QtQuick 2.15
import QtQuick.Window 2.15
import Ostra.Windows 1.0
import "qrc:/Components"
Window {
    id: root
    x: 40; y: 30; width: 320; height: 180; visible: true; color: "black"
    property real value: 0
    property alias chart: chart
    property alias gate: gate
    CoveredWindowGate { id: gate; window: root }
    V_RealtimeChart {
        id: chart
        x: 20; y: 10; width: 240; height: 150
        running: true
        series: [{ value: function () { return root.value }, zero: 75, gain: 50, color: "#00ff00" }]
    }
}
)";

const QColor kLine("#00ff00");
const QPoint kOrigin(20, 10);
constexpr int kZero = 75;

double valueAt(int tick)
{
    return std::sin(tick / 7.0) * 0.9;
}

int rowOf(double v)
{
    return kZero - int(std::lround(qBound(-1.0, v, 1.0) * 50));
}

} // namespace

class CoveredWindowGateTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Opaque windows put over the chart's.
    std::unique_ptr<QQuickWindow> m_cover;
    std::unique_ptr<QQuickWindow> m_second;
    QObject *m_gate = nullptr;
    QQuickItem *m_chart = nullptr;
    int m_frames = 0;
    int m_ticks = 0;

    bool covered() const { return m_gate->property("covered").toBool(); }
    int held() const { return m_gate->property("framesHeld").toInt(); }
    void tick()
    {
        m_window->setProperty("value", valueAt(m_ticks));
        QVERIFY(QMetaObject::invokeMethod(m_chart, "tick"));
        ++m_ticks;
    }
    std::unique_ptr<QQuickWindow> opaqueWindow(const QRect &geometry)
    {
        auto w = std::make_unique<QQuickWindow>();
        w->setColor(Qt::darkBlue);
        w->setGeometry(geometry);
        return w;
    }
    // As a window manager raises a window the user clicks (Qt's own raise
    // does not restack at once without one). After whatever Qt has still to
    // send, so that nothing of it lands on top later.
    static void raiseOnServer(QWindow *window)
    {
        QGuiApplication::sync();
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    QImage picture()
    {
        const int next = m_frames + 1;
        m_window->update();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_frames >= next, 20000); }();
        return m_window->grabWindow();
    }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(ostra_ui);
        SweepChart::registerType();
        CoveredWindowGate::registerType();
        m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get());
        component.setData(kScene, QUrl(QStringLiteral("qrc:/tst_coveredwindowgate.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        connect(m_window.get(), &QQuickWindow::frameSwapped, this, [this] { ++m_frames; });
        m_gate = qvariant_cast<QObject *>(m_window->property("gate"));
        m_chart = qvariant_cast<QQuickItem *>(m_window->property("chart"));
        QVERIFY(m_gate && m_chart);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), 20000));
        m_cover = opaqueWindow(m_window->geometry());
        m_second = opaqueWindow(QRect());
    }

    void coveredWindowDrawsNothingThenShowsEverything()
    {
        for (int i = 0; i < 20; ++i)
            tick();
        picture();
        m_cover->show();
        QTRY_VERIFY_WITH_TIMEOUT(covered(), 20000);
        // The chart asks for a frame; none is drawn while the event loop
        // runs (a frame of the cover after each tick: the chart's request,
        // made before, would have been served first).
        const int frames = m_frames;
        for (int i = 0; i < 60; ++i) {
            tick();
            QSignalSpy coverFrame(m_cover.get(), &QQuickWindow::frameSwapped);
            m_cover->update();
            QVERIFY(coverFrame.wait(20000));
        }
        QCOMPARE(m_frames, frames);
        QVERIFY(held() > 0);

        m_cover->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!covered(), 20000);
        const QImage image = picture();
        QCOMPARE(image.size(), m_window->size());
        // Tick t is drawn at column t + 1, from the row of tick t - 1 to its
        // own: those ticked while covered as well as those before.
        for (int t = 1; t < m_ticks; ++t) {
            const int from = rowOf(valueAt(t - 1)), to = rowOf(valueAt(t));
            for (int row = qMin(from, to); row <= qMax(from, to); ++row) {
                const QColor seen = image.pixelColor(kOrigin.x() + t + 1, kOrigin.y() + row);
                if (seen != kLine)
                    QFAIL(qPrintable(QStringLiteral("tick %1: row %2 is %3").arg(t).arg(row).arg(seen.name())));
            }
        }
    }

    void onlyACompleteCoverAboveCounts_data()
    {
        QTest::addColumn<QRect>("cover");
        QTest::addColumn<QRect>("second");
        QTest::addColumn<bool>("raiseChart");
        QTest::addColumn<bool>("covered");
        const QRect chart(40, 30, 320, 180);
        QTest::newRow("same place") << chart << QRect() << false << true;
        QTest::newRow("larger, around it") << chart.adjusted(-10, -10, 10, 10) << QRect() << false << true;
        QTest::newRow("one column left free") << chart.adjusted(1, 0, 0, 0) << QRect() << false << false;
        QTest::newRow("one row short") << chart.adjusted(0, 0, 0, -1) << QRect() << false << false;
        QTest::newRow("two windows together")
            << chart.adjusted(0, 0, -160, 0) << chart.adjusted(160, 0, 0, 0) << false << true;
        QTest::newRow("two windows, a gap between")
            << chart.adjusted(0, 0, -161, 0) << chart.adjusted(160, 0, 0, 0) << false << false;
        QTest::newRow("raised above the cover") << chart << QRect() << true << false;
    }

    void onlyACompleteCoverAboveCounts()
    {
        QFETCH(QRect, cover);
        QFETCH(QRect, second);
        QFETCH(bool, raiseChart);
        QFETCH(bool, covered);
        // From covered, so that "not covered" is the gate's answer to the change.
        m_second->hide();
        m_cover->setGeometry(m_window->geometry());
        m_cover->show();
        raiseOnServer(m_cover.get());
        QTRY_VERIFY_WITH_TIMEOUT(this->covered(), 20000);

        m_cover->setGeometry(cover);
        if (!second.isEmpty()) {
            m_second->setGeometry(second);
            m_second->show();
            raiseOnServer(m_second.get());
        }
        if (raiseChart)
            raiseOnServer(m_window.get());
        QTRY_COMPARE_WITH_TIMEOUT(this->covered(), covered, 20000);
        if (!covered) {
            // It draws again: a new segment reaches the screen.
            const int frames = m_frames;
            const int segments = m_chart->property("segments").toInt();
            while (m_chart->property("segments").toInt() == segments)
                tick();
            QTRY_VERIFY_WITH_TIMEOUT(m_frames > frames, 20000);
        }
        m_second->hide();
        m_cover->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!this->covered(), 20000);
    }

    void cleanupTestCase()
    {
        m_second.reset();
        m_cover.reset();
        m_window.reset();
        m_engine.reset();
    }
};

int main(int argc, char *argv[])
{
    XServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "tst_coveredwindowgate: Xvfb did not start\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    CoveredWindowGateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_coveredwindowgate.moc"
