import QtQuick 2.15
import "../../Components"

// Joystick: speed, smoothing and reverse for tilt or pan. Shown only for a
// gimbal whose input already is the joystick (the menu has no entry for it).
Item {
    id: root
    objectName: "controlsJoystick"
    readonly property bool _pan: !axisSwitch._status
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46

    V_RcDefaultType { _entry: "JOYSTICK" }

    Text {
        id: title
        objectName: "joystickTitle"
        text: "JOYSTICK"
        color: layoutInfor._text_white
        font.pixelSize: Math.max(7, root._hh * 0.5)
        height: root._hh
        verticalAlignment: Text.AlignVCenter
    }
    V_Switch {
        id: axisSwitch
        objectName: "joystickAxis"
        anchors.left: title.right
        anchors.leftMargin: root.width * 0.04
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
            objectName: "joystickSpeed"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SPEED"; name: root._pan ? "RC_YAW_SPEED" : "RC_PITCH_SPEED"
        }
        V_ParamEditor {
            objectName: "joystickSmooth"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SMOOTH"; name: root._pan ? "RC_YAW_LPF" : "RC_PITCH_LPF"
        }
    }
    V_ReverseSwitch {
        objectName: "joystickReverse"
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        width: root.width * 0.42; height: root._hh
        _axisPart: root._pan ? "panReverse" : "tiltReverse"
    }
}
