import QtQuick 2.15

// Progress ring: an arc for the value, spinning while running.
Canvas {
    id: root
    property bool running_circle: false
    property real _slide_value: 0
    property color _color: layoutInfor._control_color
    property real _spin: 0
    on_Slide_valueChanged: requestPaint()
    on_SpinChanged: requestPaint()
    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var r = Math.min(width, height) / 2 - 3
        ctx.lineWidth = Math.max(2, r * 0.12)
        ctx.strokeStyle = Qt.rgba(_color.r, _color.g, _color.b, 0.2)
        ctx.beginPath(); ctx.arc(width / 2, height / 2, r, 0, Math.PI * 2); ctx.stroke()
        ctx.strokeStyle = _color
        ctx.beginPath()
        var start = -Math.PI / 2 + _spin
        var span = running_circle && _slide_value <= 0 ? Math.PI / 2 : Math.PI * 2 * Math.min(1, _slide_value / 100)
        ctx.arc(width / 2, height / 2, r, start, start + span)
        ctx.stroke()
    }
    NumberAnimation on _spin { running: root.running_circle && root._slide_value <= 0; from: 0; to: Math.PI * 2; duration: 1200; loops: Animation.Infinite }
}
