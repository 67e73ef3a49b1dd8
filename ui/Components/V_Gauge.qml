import QtQuick 2.15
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
    // -256 is the buffer's "no value": no angle is shown then.
    readonly property bool _known: _value !== undefined && _value !== null && typeof _value !== "boolean"
                                   && !isNaN(Number(_value)) && Number(_value) !== -256
    readonly property real _angle: _known ? Number(_value) : 0
    readonly property bool _out_of_range: _show_limit && (_angle <= _limit_up || _angle >= _limit_down)
    readonly property string _needle: _type === 1 ? layoutInfor._image_needle_tilt
                                    : _type === 3 ? layoutInfor._image_needle_roll : layoutInfor._image_needle_pan

    Image {
        id: back
        anchors.fill: parent
        sourceSize: Qt.size(width * 2, height * 2)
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
    Image {
        objectName: "needle"
        anchors.fill: parent
        sourceSize: Qt.size(width * 2, height * 2)
        source: root._needle
        rotation: root._direction * root._angle
        visible: root._known
        smooth: true
    }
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
