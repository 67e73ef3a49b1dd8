import QtQuick 2.15
import Ostra 1.0
import "../../Components"

// Accelerometer tuning: nudge the level reference of tilt and roll, then
// calibrate with the nudge applied.
Item {
    id: root
    objectName: "settingsAccelTuning"
    readonly property bool _connected: gimbalSession.isSystemConnected
    property bool _applied: false
    // The gimbal is in tuning from the first nudge until the calibration
    // dialog, CANCEL or leaving the page ends it.
    property bool _tuning: false
    // Only this model takes the tuning (any model in debug mode).
    readonly property bool _offered: Gimbal.modelCode === 68 || qt_debug
    readonly property bool _unlocked: enableSwitch._status
    readonly property real _hh: height * 0.13

    function send() {
        gimbalSession.calibAccel_tuning(tilt.displayValue, roll.displayValue, 0)
        _applied = true
        _tuning = true
    }

    function endTuning() {
        if (_tuning && _connected)
            gimbalSession.calibAccel_tuning_end()
        _tuning = false
        _applied = false
    }

    Component.onDestruction: endTuning()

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
            enabled: root._offered && root._connected
            on_Usr_switch: {
                if (_status) {
                    _status = false
                    root.endTuning()
                } else if (root._offered) {
                    _status = true
                }
            }
        }
        Text {
            objectName: "accelTuningState"
            text: !root._offered ? "This gimbal model does not offer accelerometer tuning."
                : root._unlocked ? "ENABLE" : "DISABLE"
            color: root._offered ? layoutInfor._text_gray : layoutInfor._error_color
            font.pixelSize: Math.max(7, root._hh * (root._offered ? 0.42 : 0.34))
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
            _leftHeader: "TILT"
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
                // The dialog ends the tuning from here on, whatever the answer.
                if (root._connected)
                    usr_dialog_calib_accel_tuning._show("ACCEL TUNING",
                        "ACCEL TUNING\n\n Please make sure your system standstill during this process.\n Press OK to calibrate...",
                        layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "accel", root._applied,
                        root._tuning)
                root._applied = false
                root._tuning = false
            }
        }
    }
    Row {
        anchors.left: steppers.right
        anchors.leftMargin: root.width * 0.04
        anchors.top: steppers.top
        spacing: root.width * 0.01
        Repeater {
            model: [{ h: "OFFSET X", p: "ACCX_OFFSET" }, { h: "OFFSET Y", p: "ACCY_OFFSET" }, { h: "OFFSET Z", p: "ACCZ_OFFSET" }]
            V_ParamEditor {
                width: root.width * 0.14; height: root.height * 0.3
                _header: modelData.h; name: modelData.p
                readOnly: true
            }
        }
    }
}
