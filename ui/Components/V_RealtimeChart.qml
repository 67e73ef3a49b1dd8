import QtQuick 2.15

// Sweep chart: every tick the pen advances one pixel and draws one short
// segment per series from its last point; past the right edge the chart is
// cleared and drawing restarts at the left. Nothing older is redrawn.
Canvas {
    id: root
    // Series: objects with value (current), zero (y of the zero line), gain
    // (pixels per unit after clamping to -1 ... 1) and color.
    property var series: []
    property int interval: 50
    property bool running: false
    property color _axis_color: "white"
    property int _x: 0
    property var _last: []
    property bool _clear: true

    function _plotY(s) {
        var v = Math.max(-1, Math.min(1, Number(s.value)))
        if (isNaN(v))
            v = 0
        return s.zero - Math.round(v * s.gain)
    }

    function restart() {
        _x = 0
        _last = []
        _clear = true
        requestPaint()
    }

    onRunningChanged: restart()
    onWidthChanged: restart()

    Timer {
        interval: root.interval
        repeat: true
        running: root.running && root.visible
        onTriggered: {
            root._x += 1
            if (root._x >= root.width) {
                root.restart()
                return
            }
            root.requestPaint()
        }
    }

    onPaint: {
        var ctx = getContext("2d")
        if (_clear) {
            ctx.reset()
            ctx.strokeStyle = _axis_color
            ctx.lineWidth = 1
            for (var a = 0; a < series.length; ++a) {
                ctx.beginPath()
                ctx.moveTo(0, series[a].zero + 0.5)
                ctx.lineTo(width, series[a].zero + 0.5)
                ctx.stroke()
            }
            _clear = false
        }
        var last = _last
        for (var i = 0; i < series.length; ++i) {
            var y = _plotY(series[i])
            if (last.length > i) {
                ctx.strokeStyle = series[i].color
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.moveTo(_x - 1, last[i])
                ctx.lineTo(_x, y)
                ctx.stroke()
            }
            last[i] = y
        }
        _last = last
    }
}
