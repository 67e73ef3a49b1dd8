import QtQuick 2.15

// Sweep chart: every tick the pen advances one pixel and draws one short
// segment per series from its last point; past the right edge the chart is
// cleared and drawing restarts at the left. Nothing older is redrawn.
// Ticks come from tick(): a screen drives its charts from one clock, so that
// all of them change in the same frame.
Canvas {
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
    property bool _clear: true
    property bool _fresh: false
    // Ticks drawn since the chart was created (for tests and benchmarks).
    property int ticks: 0

    renderStrategy: Canvas.Immediate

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
        _clear = true
        requestPaint()
    }

    function tick() {
        if (!running || !visible || width <= 0)
            return
        _x += 1
        if (_x >= width) {
            restart()
            return
        }
        _fresh = true
        ticks += 1
        requestPaint()
    }

    onRunningChanged: restart()
    onWidthChanged: restart()
    onHeightChanged: restart()
    onSeriesChanged: restart()

    onPaint: {
        var ctx = getContext("2d")
        if (_clear) {
            ctx.reset()
            _clear = false
            if (!running)
                return
            ctx.strokeStyle = _axis_color
            ctx.lineWidth = 1
            ctx.beginPath()
            for (var a = 0; a < series.length; ++a) {
                ctx.moveTo(0, series[a].zero + 0.5)
                ctx.lineTo(width, series[a].zero + 0.5)
            }
            ctx.stroke()
        }
        if (!_fresh && _last.length > 0)
            return
        _fresh = false
        var last = _last
        for (var i = 0; i < series.length; ++i) {
            var y = _plotY(series[i])
            if (last.length > i) {
                ctx.strokeStyle = series[i].color
                ctx.beginPath()
                ctx.moveTo(_x - 0.5, last[i] + 0.5)
                ctx.lineTo(_x + 0.5, y + 0.5)
                ctx.stroke()
            }
            last[i] = y
        }
        _last = last
    }
}
