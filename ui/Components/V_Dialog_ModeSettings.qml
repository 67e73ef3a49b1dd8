import QtQuick 2.15
import "../Helper/JoyAxisBits.js" as Joy
import "../Helper/ValueEditor.js" as Editor

// Mode settings: mapping angle, home return on mode change, drift reduction
// by the drone for the pan axis and, for the model that has it, pan abs.
// Each switch is one bit of JOY_AXIS; only that bit of the gimbal's current
// value changes.
V_Dialog_Base {
    id: root
    objectName: "modeSettingsDialog"
    readonly property bool _v1: _data._isMavlinkV1
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property string _joyAxis: _data._pID[_data_index._index_joystick_tilt_reverse] || ""

    function show_dialog(title) {
        _title = title
        _height = layoutInfor._dialog_password_height
        _width = layoutInfor._dialog_password_width
        open()
    }

    function _isOn(slot) {
        var v = _data.at(slot)
        return v === true || Number(v) === 1
    }

    // Stores the switch in its slot and writes JOY_AXIS with that bit alone changed.
    function setSwitch(slot, on, readBack) {
        _data.setLocal(slot, on ? 1 : 0)
        if (!messagesManager.isSystemConnected || _joyAxis === "")
            return false
        var value = Joy.edit(_data.at(Joy.valueSlot), slot, on)
        if (value < 0)
            return false
        _data.setLocal(Joy.valueSlot, value)
        messagesManager.sendDataToBoard(_joyAxis, value)
        if (readBack) {
            if (Editor.readBackSingle(_data.at(134), _data.at(135)))
                messagesManager.requestParamByPID(_joyAxis)
            else
                messagesManager.requestAllParams()
        }
        return true
    }

    Column {
        anchors.fill: parent
        anchors.bottomMargin: root._u * 1.3
        spacing: root._u * 0.3

        V_Display_Horizontal {
            objectName: "mappingAngle"
            width: parent.width
            height: root._u * 0.9
            _header: "MAPPING ANGLE:"
            _index: _data_index._index_mapping_angle
            _valueInt: _data.at(_data_index._index_mapping_angle)
            _limit_min: -90
            _limit_max: 90
            _text_size: 0.5
            enabled: !root._v1
        }
        Repeater {
            model: [{ t: "HOME RETURN", slot: 161, head: "", readBack: true, n: "homeReturnSwitch" },
                    { t: "PAN AXIS", slot: 170, head: "REDUCE DRIFT by DRONE", readBack: true, n: "panAxisSwitch" },
                    { t: "PAN ABS", slot: 185, head: "", readBack: false, n: "panAbsSwitch" }]
            Column {
                visible: modelData.slot !== 185 || Number(_data.at(_data_index._index_infor_system_model)) === 12
                spacing: root._u * 0.1
                Text {
                    visible: modelData.head !== ""
                    text: modelData.head
                    color: layoutInfor._text_cyan
                    font.pixelSize: Math.max(7, root._u * 0.38)
                }
                Row {
                    spacing: root._u * 0.4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: root._width * 0.4
                        text: modelData.t
                        color: layoutInfor._text_white
                        font.pixelSize: Math.max(7, root._u * 0.4)
                    }
                    V_Switch_On_Off {
                        objectName: modelData.n
                        height: root._u * 0.75
                        width: root._u * 1.9
                        _is_control_gimbal: true
                        enabled: modelData.slot === 185 || !root._v1
                        _status: root._isOn(modelData.slot)
                        on_Usr_switch: root.setSwitch(modelData.slot, !_status, modelData.readBack)
                    }
                }
            }
        }
    }
    V_DialogButtons { labels: ["CLOSE"]; onChosen: root.close() }
}
