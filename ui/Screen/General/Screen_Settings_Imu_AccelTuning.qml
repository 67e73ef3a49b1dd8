import QtQuick 2.15
import "../../Components"

// Accelerometer tuning: nudge the level reference of tilt and roll, then
// calibrate with the nudge applied.
Item {
    id: root
    objectName: "settingsAccelTuning"
    readonly property bool _connected: messagesManager.isSystemConnected
    property bool _applied: false
    readonly property bool _unlocked: enableSwitch._status
    readonly property real _hh: height * 0.13

    function send() {
        messagesManager.calibAccel_tuning(tilt.displayValue, roll.displayValue, 0)
        _applied = true
    }

    Row {
        id: top
        spacing: root.width * 0.03
        V_Switch_On_Off {
            id: enableSwitch
            objectName: "accelTuningEnable"
            width: root.width * 0.18; height: root._hh
            _leftContent: "ENABLE"
            _is_control_gimbal: true
            _status: false
            on_Usr_switch: {
                if (_status)
                    _status = false
                else if (Number(_data.at(140)) === 68 || _data._is_debug)
                    _status = true
            }
        }
        Text {
            text: root._unlocked ? "ENABLE" : "DISABLE"
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(7, root._hh * 0.42)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Column {
        id: steppers
        anchors.top: top.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.3
        enabled: root._unlocked
        opacity: enabled ? 1 : 0.4
        V_Button_UpDown {
            id: tilt
            objectName: "accelTuningTilt"
            width: root.width * 0.45; height: root._hh
            _leftHeader: "TILL"
            on_Send: root.send()
            on_Accepted: root.send()
        }
        V_Button_UpDown {
            id: roll
            objectName: "accelTuningRoll"
            width: root.width * 0.45; height: root._hh
            _leftHeader: "ROLL"
            on_Send: root.send()
            on_Accepted: root.send()
        }
        V_Button_Normal {
            objectName: "accelTuningApply"
            width: root.width * 0.18; height: root._hh * 1.1
            _header: "APPLY"; _headerPixelSize: 0.4
            enabled: root._unlocked
            on_Click: {
                enableSwitch._status = false
                if (root._connected)
                    usr_dialog_calib_accel_tuning._show("ACCEL TUNING",
                        "ACCEL TUNING\n\n Please make sure your system standstill during this process.\n Press OK to calibrate...",
                        layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "accel", root._applied)
                root._applied = false
            }
        }
    }
    Row {
        anchors.left: steppers.right
        anchors.leftMargin: root.width * 0.04
        anchors.top: steppers.top
        spacing: root.width * 0.01
        Repeater {
            model: [{ h: "OFFSET X", s: 53 }, { h: "OFFSET Y", s: 54 }, { h: "OFFSET Z", s: 55 }]
            V_Display_Vertical {
                width: root.width * 0.14; height: root.height * 0.3
                _header: modelData.h; _index: modelData.s; _valueInt: _data.at(modelData.s)
                _allowInput: false
            }
        }
    }
}
