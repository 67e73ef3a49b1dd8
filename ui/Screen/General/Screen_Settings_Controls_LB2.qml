import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules

// DJI Lightbridge 2: single or dual, and speed, smoothing, dead zone and
// reverse per axis. Its receiver has one speed for every axis, and the roll
// and pan reverse share the pan switch.
Item {
    id: root
    objectName: "controlsLB2"
    property string _fn: "TILT"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46

    V_RcDefaultType { _entry: "LB2" }

    ButtonGroup { id: fnGroup }
    Row {
        id: fnMenu
        spacing: root.width * 0.01
        Repeater {
            model: ["TILT", "ROLL", "PAN"]
            V_MenuItem {
                objectName: "lb2Function_" + modelData
                width: root.width * 0.18; height: root._hh
                _header: modelData; _headerPixelSize: 0.34
                exclusiveGroup: fnGroup; _useLoader: false
                checked: index === 0
                on_Click: root._fn = modelData
            }
        }
    }
    Column {
        id: left
        anchors.top: fnMenu.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.3
        V_ParamEditor {
            objectName: "lb2Speed"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SPEED"; name: "RC_PITCH_SPEED"
        }
        V_ParamEditor {
            objectName: "lb2Smooth"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SMOOTH"; name: Rules.smoothParam(root._fn)
        }
        V_ParamEditor {
            objectName: "lb2DeadZone"
            vertical: false
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"; name: Rules.deadZoneParam(root._fn)
        }
    }
    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_ParamSwitch {
            objectName: "lb2Kind"
            width: root.width * 0.42; height: root._hh
            _leftContent: Rules.kinds.lb2.left; _rightContent: Rules.kinds.lb2.right
            name: "RADIO_TYPE"; part: "inputType"
            _left_value: Rules.kinds.lb2.leftType; _right_value: Rules.kinds.lb2.rightType
            writeAllowed: function () { return root._connected && gimbalSession.rc_type_change_get() }
        }
        V_ReverseSwitch {
            objectName: "lb2Reverse"
            width: root.width * 0.42; height: root._hh
            _axisPart: root._fn === "TILT" ? "tiltReverse" : "panReverse"
        }
    }
}
