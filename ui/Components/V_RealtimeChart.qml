import QtQuick 2.15
import Ostra.Charts 1.0

// Sweep chart: every tick the pen advances one pixel and draws one short
// segment per series from its last point; past the right edge the chart is
// cleared and drawing restarts at the left. Each series is one scene node
// that keeps what it drew, so a tick only adds a column to each.
// Ticks come from tick(): a screen drives its charts from one clock, so that
// all of them change in the same frame.
Item {
    id: root
    // Series: objects with value (a number, or a function giving the current
    // one), zero (y of the zero line), gain (pixels per unit after clamping to
    // -1 ... 1) and color.
    property var series: []
    // Drawing on or off; each change clears the chart.
    property bool running: false
    property color _axis_color: "white"
    property int _x: 0
    property var _last: []
    // Ticks drawn since the chart was created (for tests and benchmarks).
    property int ticks: 0
    // Segments on the chart now.
    readonly property int segments: pen.segments

    function _plotY(s) {
        var raw = typeof s.value === "function" ? s.value() : s.value
        var v = Math.max(-1, Math.min(1, Number(raw)))
        if (isNaN(v))
            v = 0
        return s.zero - Math.round(v * s.gain)
    }

    // Where a series' next point goes, in pixels from the top.
    function plotY(i) { return i < series.length ? _plotY(series[i]) : 0 }

    function restart() {
        _x = 0
        _last = []
        pen.clear()
    }

    function tick() {
        if (!running || !visible || width <= 0)
            return
        _x += 1
        if (_x >= width) {
            restart()
            return
        }
        ticks += 1
        var last = _last
        for (var i = 0; i < series.length; ++i) {
            var y = _plotY(series[i])
            if (last.length > i)
                pen.segment(i, _x, last[i], y, series[i].color)
            last[i] = y
        }
        _last = last
    }

    onRunningChanged: restart()
    onWidthChanged: restart()
    onHeightChanged: restart()
    onSeriesChanged: restart()

    // The zero lines, while drawing.
    Repeater {
        model: root.running ? root.series : []
        Rectangle {
            y: modelData.zero
            width: root.width
            height: 1
            color: root._axis_color
        }
    }
    SweepChart {
        id: pen
        objectName: "chartPen"
        anchors.fill: parent
    }
}
