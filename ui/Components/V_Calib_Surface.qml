import QtQuick 2.15

// One side of the six-position calibration: a drawing of the gimbal resting
// on that side, its name, and whether it is waiting, measured now, done or
// failed.
Rectangle {
    id: root
    property int _number: 1
    property string _title: ""
    // "side": seen from its right, camera to the right; "front": seen from the camera.
    property string _view: "side"
    // Turn of the drawing, clockwise, from standing on its base.
    property real _angle: 0
    property string _state: "waiting"
    readonly property bool _current: _state === "now"
    readonly property color _accent: _state === "done" ? layoutInfor._good_color
                                   : _state === "failed" ? layoutInfor._error_color
                                   : _current ? layoutInfor._control_color : layoutInfor._status_color

    color: _current ? layoutInfor._active_hovered_color : "transparent"
    border.color: _accent
    border.width: _current || _state === "failed" ? 3 : 1
    radius: height * 0.06

    Canvas {
        id: picture
        objectName: "calibSurfacePicture"
        anchors.top: parent.top
        anchors.topMargin: parent.height * 0.04
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.9
        height: parent.height * 0.56
        readonly property color _line: root._state === "waiting" ? layoutInfor._status_color : layoutInfor._text_white
        on_LineChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Component.onCompleted: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var s = Math.min(width, height)
            var w = s * 0.6, h = s * 0.44           // body: depth and height (side) or width and height (front)
            var lens = root._view === "side" ? w * 0.2 : 0
            var a = root._angle
            // How far the centre stands above the ground: the half of the body
            // that points down, with the lens when the camera side is down.
            var half = Math.abs(a) === 90 ? w / 2 + (a === 90 ? lens : 0) : h / 2
            var ground = height - s * 0.06
            var lw = Math.max(1, s * 0.035)
            // The ground the gimbal rests on.
            ctx.strokeStyle = layoutInfor._status_color
            ctx.lineWidth = lw
            ctx.beginPath(); ctx.moveTo(width * 0.05, ground); ctx.lineTo(width * 0.95, ground); ctx.stroke()

            var cx = width / 2, cy = ground - lw - half
            ctx.save()
            ctx.translate(cx, cy)
            ctx.rotate(a * Math.PI / 180)
            ctx.strokeStyle = _line
            ctx.strokeRect(-w / 2, -h / 2, w, h)
            // Base: a thick bar along the bottom of the body.
            ctx.fillStyle = layoutInfor._text_cyan
            ctx.fillRect(-w / 2, h / 2 - h * 0.22, w, h * 0.22)
            ctx.fillStyle = _line
            if (root._view === "side") {
                // Camera lens on the front (right) face.
                ctx.fillRect(w / 2, -h * 0.25, lens, h * 0.4)
            } else {
                // Seen from the camera: the lens in the middle.
                ctx.beginPath(); ctx.arc(0, -h * 0.1, h * 0.2, 0, 2 * Math.PI); ctx.stroke()
            }
            ctx.restore()
            if (root._view === "front") {
                // The gimbal's left and right (the viewer's right and left), kept upright.
                var r = a * Math.PI / 180
                ctx.font = "bold " + Math.max(6, Math.round(h * 0.3)) + "px sans-serif"
                ctx.textAlign = "center"; ctx.textBaseline = "middle"
                ctx.fillStyle = _line
                var marks = [{ t: "L", x: w * 0.36 }, { t: "R", x: -w * 0.36 }]
                for (var i = 0; i < marks.length; ++i) {
                    var x = marks[i].x, y = -h * 0.1
                    ctx.fillText(marks[i].t, cx + x * Math.cos(r) - y * Math.sin(r), cy + x * Math.sin(r) + y * Math.cos(r))
                }
            }
        }
    }
    Text {
        objectName: "calibSurfaceTitle"
        anchors.top: picture.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.94
        height: parent.height * 0.24
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: root._number + " " + root._title
        color: root._state === "waiting" ? layoutInfor._text_white : root._accent
        font.pixelSize: Math.max(7, Math.min(root.height * 0.085, root.width / 7.5))
        font.bold: root._current
    }
    Text {
        objectName: "calibSurfaceState"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.02
        anchors.horizontalCenter: parent.horizontalCenter
        text: root._state === "done" ? "DONE" : root._state === "failed" ? "FAILED" : root._current ? "NOW" : ""
        color: root._accent
        font.bold: true
        font.pixelSize: Math.max(7, root.height * 0.08)
    }
}
