import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/TuningRules.js" as Rules
import "../../Helper/ValueEditor.js" as Editor

// Motor stiffness and filters (basic), hold strength, damping and gain
// (expert), with auto-tune, DEFAULT and, in debug mode, REBOOT.
Item {
    id: root
    objectName: "settingsStiffness"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property bool _expert: !modeSwitch._status
    readonly property real _vw: width * 0.15
    readonly property real _vh: height * 0.34
    readonly property real _hw: width * 0.42
    readonly property real _hh: height * 0.13

    // Single reads of the expert values where the firmware answers them.
    function refresh() {
        if (!_connected)
            return
        if (Editor.readBackSingle(Gimbal.param("VERSION_X").value, Gimbal.param("VERSION_Y").value)) {
            for (var i = 0; i < Rules.expertRefreshNames.length; ++i)
                gimbalSession.addParamIndexToQueue(Rules.expertRefreshNames[i])
            gimbalSession.startSendParamRequest()
        } else {
            gimbalSession.requestAllParams()
        }
    }

    function writeDefaults() {
        if (!_connected)
            return
        for (var i = 0; i < Rules.defaults.length; ++i)
            Gimbal.param(Rules.defaults[i].name).write(Rules.defaults[i].value)
        refresh()
    }

    Component.onCompleted: refresh()

    V_Switch {
        id: modeSwitch
        objectName: "stiffnessModeSwitch"
        x: 0; y: 0
        width: root.width * 0.36; height: root._hh
        _leftContent: "BASIC"; _rightContent: "EXPERT"
        _status: true
    }

    // ---- basic ----
    Item {
        id: basic
        objectName: "stiffnessBasic"
        visible: !root._expert
        anchors.fill: parent
        anchors.topMargin: root._hh * 1.4
        Row {
            id: stiffRow
            spacing: root.width * 0.01
            Repeater {
                model: [{ h: "TILT", p: "PITCH_P", n: "stiffTilt" }, { h: "ROLL", p: "ROLL_P", n: "stiffRoll" },
                        { h: "PAN", p: "YAW_P", n: "stiffPan" }]
                V_ParamEditor {
                    objectName: modelData.n
                    width: root._vw; height: root._vh
                    _header: modelData.h; name: modelData.p
                }
            }
        }
        Column {
            anchors.left: stiffRow.right
            anchors.leftMargin: root.width * 0.05
            spacing: root._hh * 0.4
            V_ParamEditor {
                objectName: "gyroFilter"
                vertical: false
                width: root._hw; height: root._hh
                _text_size: 0.5
                _header: "GYRO FILTER"; name: "GYRO_LPF"
            }
            V_ParamEditor {
                objectName: "outputFilter"
                vertical: false
                width: root._hw; height: root._hh
                _text_size: 0.5
                _header: "OUTPUT FILTER"; name: "YAW_I"
            }
            Row {
                spacing: root.width * 0.03
                V_Button_Normal {
                    objectName: "autoTuneButton"
                    width: root.width * 0.2; height: root._hh * 1.1
                    _header: "AUTO TUNE"; _headerPixelSize: 0.4
                    visible: Rules.autoTuneOffered(Gimbal.modelCode, Gimbal.firmwareVersion, Gimbal.baseMode,
                                                   Gimbal.param("SERIAL_NUMBER").value, qt_debug)
                    on_Click: {
                        gimbalSession.resetDebugValue()
                        gimbalSession.stop_is_uuid_got()
                        if (!root._expert && root._connected)
                            usr_dialog_autotune._show_autotune()
                    }
                }
                V_Button_Normal {
                    objectName: "rebootButton"
                    width: root.width * 0.16; height: root._hh * 1.1
                    _header: "REBOOT"; _headerPixelSize: 0.4
                    visible: qt_debug
                    on_Click: gimbalSession.sendRebootGimbal()
                }
            }
        }
    }

    // ---- expert ----
    Item {
        id: expert
        objectName: "stiffnessExpert"
        visible: root._expert
        anchors.fill: parent
        anchors.topMargin: root._hh * 1.4
        V_Section { id: holdTitle; text: "HOLD STRENGTH" }
        Row {
            id: holdRow
            anchors.top: holdTitle.bottom
            spacing: root.width * 0.01
            V_ParamEditor {
                objectName: "holdTilt"; width: root._vw; height: root._vh
                _header: "TILT"; name: "PITCH_POWER"
            }
            V_ParamEditor {
                objectName: "holdRoll"; width: root._vw; height: root._vh
                _header: "ROLL"; name: "ROLL_POWER"
            }
            V_ParamEditor {
                objectName: "holdPan"; width: root._vw; height: root._vh
                _header: "PAN"; name: "YAW_POWER"
            }
        }
        V_Section { id: gainTitle; anchors.left: gainEditor.left; text: "GAIN" }
        V_ParamEditor {
            id: gainEditor
            objectName: "gain"
            anchors.left: holdRow.right; anchors.leftMargin: root.width * 0.04
            anchors.top: gainTitle.bottom
            width: root._vw; height: root._vh
            _headerInclude: false; name: "PITCH_I"
        }
        Column {
            anchors.left: gainEditor.right; anchors.leftMargin: root.width * 0.04
            anchors.top: gainTitle.top
            spacing: root._hh * 0.3
            V_Section { text: "DAMPING"; visible: dampingRow.visible }
            Column {
                id: dampingRow
                objectName: "dampingRow"
                visible: Rules.dampingShown(Gimbal.modelCode, Gimbal.baseMode)
                spacing: root._hh * 0.15
                Repeater {
                    model: ["TILT_DAMPING", "ROLL_DAMPING", "PAN_DAMPING"]
                    V_ParamEditor {
                        objectName: "damping" + index
                        vertical: false
                        width: root.width * 0.24; height: root._hh
                        _headerInclude: false; name: modelData
                    }
                }
            }
        }
        Row {
            anchors.bottom: parent.bottom
            spacing: root.width * 0.04
            V_ParamSwitch {
                objectName: "aggressiveSwitch"
                width: root.width * 0.62; height: root._hh
                _leftContent: "AGGRESSIVE ON"; _rightContent: "AGGRESSIVE OFF"; _text_size: 0.3
                name: "DIR_MOTOR_PITCH"; _left_value: 1; _right_value: 0
            }
            V_Button_Normal {
                objectName: "defaultButton"
                width: root.width * 0.18; height: root._hh * 1.1
                _header: "DEFAULT"; _headerPixelSize: 0.4
                on_Click: root.writeDefaults()
            }
        }
    }
}
