import QtQuick 2.15
import Ostra 1.0

// Mode settings: mapping angle, home return on mode change, drift reduction
// by the drone for the pan axis and, for the model that has it, pan abs.
// Each switch is one part of JOY_AXIS; writing it changes only that bit of
// the gimbal's value. Under MAVLink 1 the gimbal takes only pan abs: the
// other controls are disabled and look it.
V_Dialog_Base {
    id: root
    objectName: "modeSettingsDialog"
    readonly property bool _v1: Gimbal.mavlinkV1
    readonly property real _u: layoutInfor._height_unit_lv1

    function show_dialog(title) {
        _title = title
        _height = _scaled(layoutInfor._dialog_password_height, true)
        _width = _scaled(layoutInfor._dialog_password_width, false)
        open()
    }

    Column {
        anchors.fill: parent
        anchors.bottomMargin: root._u * 1.3
        spacing: root._u * 0.3

        V_ParamEditor {
            objectName: "mappingAngle"
            name: "ROLL_FILTER"
            vertical: false
            width: parent.width
            height: root._u * 0.9
            _header: "MAPPING ANGLE:"
            _text_size: 0.5
            enabled: !root._v1
            opacity: enabled ? 1 : 0.4
        }
        Repeater {
            model: [{ t: "HOME RETURN", part: "homeOnModeChange", head: "", v1: false, n: "homeReturnSwitch" },
                    { t: "PAN AXIS", part: "reducePanDrift", head: "REDUCE DRIFT by DRONE", v1: false, n: "panAxisSwitch" },
                    { t: "PAN ABS", part: "panAbsoluteEncoder", head: "", v1: true, n: "panAbsSwitch" }]
            Column {
                // Pan abs belongs to one model only.
                visible: modelData.part !== "panAbsoluteEncoder" || Gimbal.modelCode === 12
                spacing: root._u * 0.1
                Text {
                    visible: modelData.head !== ""
                    text: modelData.head
                    color: layoutInfor._text_cyan
                    font.pixelSize: Math.max(7, root._u * 0.38)
                }
                Row {
                    spacing: root._u * 0.4
                    readonly property bool _usable: modelData.v1 || !root._v1
                    opacity: _usable ? 1 : 0.4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: root._width * 0.4
                        text: modelData.t
                        color: layoutInfor._text_white
                        font.pixelSize: Math.max(7, root._u * 0.4)
                    }
                    V_ParamSwitch {
                        objectName: modelData.n
                        name: "JOY_AXIS"
                        part: modelData.part
                        height: root._u * 0.75
                        width: root._u * 4
                        _leftContent: "ON"
                        _rightContent: "OFF"
                        _on_off: true
                        enabled: param !== null && param.editable && parent._usable
                    }
                }
            }
        }
    }
    V_DialogButtons { labels: ["CLOSE"]; onChosen: root.close() }
}
