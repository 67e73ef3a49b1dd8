import QtQuick 2.15
import QtQuick.Shapes 1.15
import "../Helper/Readout.js" as Readout

// Attitude gauge: back image, needle rotated by the value (clockwise
// positive) and the angle in the centre. Set-point and travel-limit handles
// are optional.
Item {
    id: root
    property string _title: ""
    property var _value: 0
    property int _type: 1
    property real _offset: 0
    property int _direction: 1
    property bool _show_setpoint: false
    property real _setpoint: 0
    property bool _show_limit: false
    property real _limit_up: -45
    property real _limit_down: 45
    // No angle is shown for an unknown value (undefined, or the old -256).
    readonly property bool _known: _value !== undefined && _value !== null && typeof _value !== "boolean"
                                   && !isNaN(Number(_value)) && Number(_value) !== -256
    readonly property real _angle: _known ? Number(_value) : 0
    readonly property bool _out_of_range: _show_limit && (_angle <= _limit_up || _angle >= _limit_down)

    // Drawn at its own size: the needle's repaints cover the gauge, and a
    // larger picture would be scaled down again at every one.
    Image {
        id: back
        anchors.fill: parent
        sourceSize: Qt.size(width, height)
        source: layoutInfor._image_gauge_back
        smooth: true
    }
    // Decorations turn with the offset; the needle does not.
    Item {
        anchors.fill: parent
        rotation: root._offset
        Canvas {
            anchors.fill: parent
            visible: root._show_limit
            onVisibleChanged: requestPaint()
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                var r = width * 0.42
                ctx.lineWidth = width * 0.05
                ctx.strokeStyle = Qt.rgba(0, 0, 1, 0.2)
                ctx.beginPath(); ctx.arc(width / 2, height / 2, r, (-90 + root._limit_up) * Math.PI / 180, -Math.PI / 2); ctx.stroke()
                ctx.strokeStyle = Qt.rgba(0, 1, 1, 0.2)
                ctx.beginPath(); ctx.arc(width / 2, height / 2, r, -Math.PI / 2, (-90 + root._limit_down) * Math.PI / 180); ctx.stroke()
            }
        }
        Rectangle {
            visible: root._show_setpoint
            width: parent.width * 0.04; height: width; radius: width / 2
            color: layoutInfor._control_color
            x: parent.width / 2 + Math.sin(root._setpoint * Math.PI / 180) * parent.width * 0.42 - width / 2
            y: parent.height / 2 - Math.cos(root._setpoint * Math.PI / 180) * parent.height * 0.42 - height / 2
        }
    }
    // The needle is drawn as paths in its pictures' 200-unit square: turning
    // it moves geometry instead of re-sampling a turned picture every frame,
    // which the software renderer would do on the CPU.
    Item {
        objectName: "needle"
        anchors.fill: parent
        rotation: root._direction * root._angle
        visible: root._known
        Shape {
            width: 200
            height: 200
            anchors.centerIn: parent
            transform: Scale {
                origin.x: 100
                origin.y: 100
                xScale: Math.min(root.width, root.height) / 200
                yScale: xScale
            }
            // Edges smoothed by multisampling where the renderer has a GPU;
            // the software renderer smooths paths itself, and a layer there
            // would bring the turned picture back.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            layer.smooth: true
            antialiasing: true
            data: root._type === 1 ? tiltNeedle : root._type === 3 ? rollNeedle : panNeedle
        }
    }
    readonly property color _needleCyan: "#00ffff"
    readonly property color _needleHub: "#1d2b30"
    property list<ShapePath> tiltNeedle: [
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 3; capStyle: ShapePath.RoundCap; fillColor: "transparent"
            PathSvg { path: "M 100 100 L 100 16" }
        },
        ShapePath {
            strokeColor: "transparent"; fillColor: root._needleCyan
            PathSvg { path: "M 100 8 L 94 22 L 106 22 Z" }
        },
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 2; fillColor: root._needleHub
            PathSvg { path: "M 88 86 L 112 86 A 4 4 0 0 1 116 90 L 116 110 A 4 4 0 0 1 112 114 L 88 114 A 4 4 0 0 1 84 110 L 84 90 A 4 4 0 0 1 88 86 Z" }
        },
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 2; fillColor: root._needleHub
            PathSvg { path: "M 95 74 L 105 74 A 2 2 0 0 1 107 76 L 107 86 A 2 2 0 0 1 105 88 L 95 88 A 2 2 0 0 1 93 86 L 93 76 A 2 2 0 0 1 95 74 Z" }
        }
    ]
    property list<ShapePath> rollNeedle: [
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 3; capStyle: ShapePath.RoundCap; fillColor: "transparent"
            PathSvg { path: "M 22 100 L 178 100" }
        },
        ShapePath {
            strokeColor: "#ffffff"; strokeWidth: 2; fillColor: "transparent"
            strokeStyle: ShapePath.DashLine; dashPattern: [2, 2]
            PathSvg { path: "M 100 100 L 100 20" }
        },
        ShapePath {
            strokeColor: "transparent"; fillColor: "#ffffff"
            PathSvg { path: "M 100 12 L 94 26 L 106 26 Z" }
        },
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 2; fillColor: root._needleHub
            PathSvg { path: "M 93 100 A 7 7 0 1 1 107 100 A 7 7 0 1 1 93 100 Z" }
        }
    ]
    property list<ShapePath> panNeedle: [
        ShapePath {
            strokeColor: "transparent"; fillColor: root._needleCyan
            PathSvg { path: "M 100 14 L 110 100 L 100 92 L 90 100 Z" }
        },
        ShapePath {
            strokeColor: "transparent"; fillColor: Qt.rgba(0x8a / 255, 0x9a / 255, 0xa0 / 255, 0.6)
            PathSvg { path: "M 100 186 L 110 100 L 100 108 L 90 100 Z" }
        },
        ShapePath {
            strokeColor: root._needleCyan; strokeWidth: 2; fillColor: root._needleHub
            PathSvg { path: "M 94 100 A 6 6 0 1 1 106 100 A 6 6 0 1 1 94 100 Z" }
        }
    ]
    Text {
        objectName: "gaugeValue"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: root.height * 0.16
        text: root._known ? Readout.fixed(root._direction * root._angle, 1) : "---"
        color: root._out_of_range ? layoutInfor._error_color : layoutInfor._text_cyan
        font.pixelSize: Math.max(6, root.height * 0.07)
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.bottom
        anchors.topMargin: root.height * 0.02
        text: root._title
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * 0.08)
    }
}
