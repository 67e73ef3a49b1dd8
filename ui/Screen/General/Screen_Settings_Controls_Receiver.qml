import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules

// SBUS, Spektrum and PPM: per function the receiver channel, and for the
// axes smoothing, dead zone, speed-or-angle and reverse. The three receivers
// share these parameters; only the kind switch differs.
Item {
    id: root
    property string _kind: "sbus"
    property string _entry: "SBUS"
    property string _fn: "MODE"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property bool _axis: _fn === "TILT" || _fn === "ROLL" || _fn === "PAN"
    readonly property var _channel: Gimbal.param(Rules.channelParam(_fn))
    readonly property var _kindSwitch: Rules.kinds[_kind]
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46
    // The receiver's switches write only after a type change was agreed to.
    readonly property var _writeAllowed: function () { return root._connected && gimbalSession.rc_type_change_get() }

    V_RcDefaultType { _entry: root._entry }

    ButtonGroup { id: fnGroup }
    Row {
        id: fnMenu
        spacing: root.width * 0.01
        Repeater {
            model: Rules.functions
            V_MenuItem {
                objectName: "rcFunction_" + modelData.replace(" ", "_")
                width: root.width * 0.155; height: root._hh
                _header: modelData; _headerPixelSize: 0.3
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
        Row {
            spacing: root.width * 0.02
            V_ParamEditor {
                objectName: "rcChannel"
                vertical: false
                width: root._hw; height: root._hh
                _header: "CHANNEL"
                name: Rules.channelParam(root._fn)
            }
            Text {
                objectName: "rcLiveValue"
                // Through `channels`, which notifies each frame that changed it.
                readonly property var _live: root._channel && root._channel.known && Gimbal.rc.known
                                             ? Gimbal.rc.channels[Number(root._channel.value) - 1] : undefined
                visible: root._channel !== null && Rules.liveShown(root._channel.value) && _live !== undefined
                anchors.verticalCenter: parent.verticalCenter
                text: _live === undefined ? "" : String(_live)
                color: layoutInfor._text_cyan
                font.pixelSize: Math.max(7, root._hh * 0.5)
            }
        }
        V_ParamEditor {
            objectName: "rcSmooth"
            visible: root._axis
            vertical: false
            width: root._hw; height: root._hh
            _header: "SMOOTH"
            name: Rules.smoothParam(root._fn)
        }
        V_ParamEditor {
            objectName: "rcDeadZone"
            visible: root._axis
            vertical: false
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"
            name: Rules.deadZoneParam(root._fn)
        }
        ModeSelector {
            visible: root._fn === "MODE" && _shown
            width: root.width * 0.9; height: root._hh * 3
        }
    }

    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_ParamSwitch {
            objectName: "rcSpeedAngle"
            visible: Rules.speedAngleParam(root._fn) !== ""
            width: root.width * 0.42; height: root._hh
            _leftContent: "SPEED"; _rightContent: "ANGLE"
            name: Rules.speedAngleParam(root._fn)
            _left_value: 1; _right_value: 0
            writeAllowed: root._writeAllowed
        }
        V_ReverseSwitch {
            objectName: "rcReverse"
            visible: root._axis
            width: root.width * 0.42; height: root._hh
            _axisPart: root._axis ? Rules.reversePart(root._fn) : "tiltReverse"
            writeAllowed: root._writeAllowed
        }
        V_ParamSwitch {
            objectName: "rcKind"
            visible: root._kindSwitch !== undefined
            width: root.width * 0.42; height: root._hh
            readonly property bool _has: root._kindSwitch !== undefined
            _leftContent: _has ? root._kindSwitch.left : ""
            _rightContent: _has ? root._kindSwitch.right : ""
            name: "RADIO_TYPE"; part: "inputType"
            _left_value: _has ? root._kindSwitch.leftType : 1
            _right_value: _has ? root._kindSwitch.rightType : 13
            writeAllowed: root._writeAllowed
        }
    }
}
