import QtQuick 2.15
import "../../Components"
import "../../Helper/TuningRules.js" as Rules
import "../../Helper/ValueEditor.js" as Editor

// Motor stiffness and filters (basic), hold strength, damping and gain
// (expert), with auto-tune, DEFAULT and, in debug mode, REBOOT.
Item {
    id: root
    objectName: "settingsStiffness"
    readonly property bool _connected: messagesManager.isSystemConnected
    readonly property bool _expert: !modeSwitch._status
    readonly property real _vw: width * 0.15
    readonly property real _vh: height * 0.34
    readonly property real _hw: width * 0.42
    readonly property real _hh: height * 0.13

    function writeSlot(slot, value) {
        if (_connected && _data._pID[slot] !== "")
            messagesManager.sendDataToBoard(_data._pID[slot], value)
    }

    // Single reads of the expert values where the firmware answers them.
    function refresh() {
        if (!_connected)
            return
        if (Editor.readBackSingle(_data.at(134), _data.at(135))) {
            for (var i = 0; i < Rules.expertRefreshSlots.length; ++i)
                messagesManager.addParamIndexToQueue(_data._pID[Rules.expertRefreshSlots[i]])
            messagesManager.startSendParamRequest()
        } else {
            messagesManager.requestAllParams()
        }
    }

    function writeDefaults() {
        if (!_connected)
            return
        for (var i = 0; i < Rules.defaults.length; ++i)
            writeSlot(Rules.defaults[i].slot, Rules.defaults[i].value)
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
                model: [{ h: "TILT", s: 19, n: "stiffTilt" }, { h: "ROLL", s: 20, n: "stiffRoll" }, { h: "PAN", s: 21, n: "stiffPan" }]
                V_Display_Vertical {
                    objectName: modelData.n
                    width: root._vw; height: root._vh
                    _header: modelData.h; _index: modelData.s
                    _valueInt: _data.at(modelData.s)
                    _limit_min: _data.editorLimits(_index, 0, 65535).min; _limit_max: _data.editorLimits(_index, 0, 65535).max
                }
            }
        }
        Column {
            anchors.left: stiffRow.right
            anchors.leftMargin: root.width * 0.05
            spacing: root._hh * 0.4
            V_Display_Horizontal {
                objectName: "gyroFilter"
                width: root._hw; height: root._hh
                _text_size: 0.5
                _header: "GYRO FILTER"; _index: 22; _valueInt: _data.at(22)
                _limit_min: _data.editorLimits(_index, 0, 65535).min; _limit_max: _data.editorLimits(_index, 0, 65535).max
            }
            V_Display_Horizontal {
                objectName: "outputFilter"
                width: root._hw; height: root._hh
                _text_size: 0.5
                _header: "OUTPUT FILTER"; _index: 23; _valueInt: _data.at(23)
                _limit_min: _data.editorLimits(_index, 0, 65535).min; _limit_max: _data.editorLimits(_index, 0, 65535).max
            }
            Row {
                spacing: root.width * 0.03
                V_Button_Normal {
                    objectName: "autoTuneButton"
                    width: root.width * 0.2; height: root._hh * 1.1
                    _header: "AUTO TUNE"; _headerPixelSize: 0.4
                    visible: Rules.autoTuneOffered(_data.at(140), _data.at(134), _data.at(135), _data.at(136),
                                                   _data.at(196), _data.at(137), _data._is_debug)
                    on_Click: {
                        messagesManager.resetDebugValue()
                        messagesManager.stop_is_uuid_got()
                        if (!root._expert && root._connected)
                            usr_dialog_autotune._show_autotune()
                    }
                }
                V_Button_Normal {
                    objectName: "rebootButton"
                    width: root.width * 0.16; height: root._hh * 1.1
                    _header: "REBOOT"; _headerPixelSize: 0.4
                    visible: _data._is_debug
                    on_Click: messagesManager.sendRebootGimbal()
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
            V_Display_Vertical {
                objectName: "holdTilt"; width: root._vw; height: root._vh
                _header: "TILT"; _index: 24; _valueInt: _data.at(24); _limit_min: _data.editorLimits(_index, 0, 255).min; _limit_max: _data.editorLimits(_index, 0, 255).max
            }
            V_Display_Vertical {
                objectName: "holdRoll"; width: root._vw; height: root._vh
                _header: "ROLL"; _index: 25; _valueInt: _data.at(25); _limit_min: _data.editorLimits(_index, -180, 180).min; _limit_max: _data.editorLimits(_index, -180, 180).max
            }
            V_Display_Vertical {
                objectName: "holdPan"; width: root._vw; height: root._vh
                _header: "PAN"; _index: 26; _valueInt: _data.at(26); _limit_min: _data.editorLimits(_index, 0, 255).min; _limit_max: _data.editorLimits(_index, 0, 255).max
            }
        }
        V_Section { id: gainTitle; anchors.left: gainEditor.left; text: "GAIN" }
        V_Display_Vertical {
            id: gainEditor
            objectName: "gain"
            anchors.left: holdRow.right; anchors.leftMargin: root.width * 0.04
            anchors.top: gainTitle.bottom
            width: root._vw; height: root._vh
            _headerInclude: false; _index: 27; _valueInt: _data.at(27)
            readonly property var _limits: Rules.gainLimits(_data._is_debug)
            _limit_min: _limits.min; _limit_max: _limits.max
        }
        Column {
            anchors.left: gainEditor.right; anchors.leftMargin: root.width * 0.04
            anchors.top: gainTitle.top
            spacing: root._hh * 0.3
            V_Section { text: "DAMPING"; visible: dampingRow.visible }
            Column {
                id: dampingRow
                objectName: "dampingRow"
                visible: Rules.dampingShown(_data.at(140), _data.at(196))
                spacing: root._hh * 0.15
                Repeater {
                    model: [187, 188, 189]
                    V_Display_Horizontal {
                        objectName: "damping" + index
                        width: root.width * 0.24; height: root._hh
                        _headerInclude: false; _index: modelData; _valueInt: _data.at(modelData)
                        _limit_min: _data.editorLimits(_index, 0, 255).min; _limit_max: _data.editorLimits(_index, 0, 255).max
                    }
                }
            }
        }
        Row {
            anchors.bottom: parent.bottom
            spacing: root.width * 0.04
            V_SlotSwitch {
                objectName: "aggressiveSwitch"
                width: root.width * 0.62; height: root._hh
                _leftContent: "AGGRESSIVE ON"; _rightContent: "AGGRESSIVE OFF"; _text_size: 0.3
                _slot: 37; _left_value: 1
                on_Usr_switched: function (status) {
                    if (!root._connected)
                        return
                    root.writeSlot(37, status ? 1 : 0)
                    _request_signal = true
                }
                pID: _data._pID[37]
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
