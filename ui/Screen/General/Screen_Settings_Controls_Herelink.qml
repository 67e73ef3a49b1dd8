import QtQuick 2.15
import "../../Components"

// Herelink: speed, smoothing, dead zone and reverse for tilt or pan, and the
// scroll wheel as the gimbal reports it.
Item {
    id: root
    objectName: "controlsHerelink"
    readonly property bool _pan: !axisSwitch._status
    property int _scroll_wheel: 0
    property bool _scroll_known: false
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46

    V_RcDefaultType { _entry: "HERELINK" }

    Connections {
        target: gimbalSession
        function onScroll_wheel_changed(value) {
            root._scroll_wheel = value
            root._scroll_known = true
        }
    }

    V_Switch {
        id: axisSwitch
        objectName: "herelinkAxis"
        width: root.width * 0.36; height: root._hh
        _leftContent: "TILT"; _rightContent: "PAN"
        _status: true
    }
    Column {
        id: left
        anchors.top: axisSwitch.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.3
        V_ParamEditor {
            objectName: "herelinkSpeed"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SPEED"; name: root._pan ? "RC_YAW_SPEED" : "RC_PITCH_SPEED"
        }
        V_ParamEditor {
            objectName: "herelinkSmooth"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SMOOTH"; name: root._pan ? "RC_YAW_LPF" : "RC_PITCH_LPF"
        }
        V_ParamEditor {
            objectName: "herelinkDeadZone"
            vertical: false
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"; name: root._pan ? "NPOLES_YAW" : "NPOLES_PITCH"
        }
    }
    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_ReverseSwitch {
            objectName: "herelinkReverse"
            width: root.width * 0.42; height: root._hh
            _axisPart: root._pan ? "panReverse" : "tiltReverse"
        }
        Row {
            spacing: root.width * 0.02
            Text {
                text: "SCROLL WHEEL"
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, root._hh * 0.42)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "scrollWheelValue"
                text: root._scroll_known && gimbalSession.isSystemConnected ? String(root._scroll_wheel) : "---"
                color: layoutInfor._text_cyan
                font.pixelSize: Math.max(7, root._hh * 0.5)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
