import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules

// DJI Lightbridge 2: single or dual, and speed, smoothing, dead zone and
// reverse per axis.
Item {
    id: root
    objectName: "controlsLB2"
    property string _fn: "TILT"
    readonly property int _i: ["TILT", "ROLL", "PAN"].indexOf(_fn)
    readonly property bool _connected: messagesManager.isSystemConnected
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
        V_Display_Horizontal {
            objectName: "lb2Speed"
            width: root._hw; height: root._hh
            _header: "SPEED"; _index: 122; _valueInt: _data.at(122); _limit_min: 0; _limit_max: 180
        }
        V_Display_Horizontal {
            objectName: "lb2Smooth"
            width: root._hw; height: root._hh
            _header: "SMOOTH"; _index: [90, 95, 100][root._i]; _valueInt: _data.at(_index); _limit_min: 0; _limit_max: 100
        }
        V_Display_Horizontal {
            objectName: "lb2DeadZone"
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"; _index: 145 + root._i; _valueInt: _data.at(_index); _limit_min: -100; _limit_max: 100
        }
    }
    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_SlotSwitch {
            objectName: "lb2Kind"
            width: root.width * 0.42; height: root._hh
            _leftContent: "SINGLE"; _rightContent: "DUAL"
            _slot: 141; _left_value: 10; _mask: 0xFF
            pID: _data._pID[58]
            on_Usr_switched: function (status) {
                if (!root._connected || !messagesManager.rc_type_change_get()) {
                    _follow()
                    return
                }
                sendData(pID, status ? 10 : 11)
                _request_signal = true
            }
        }
        V_ReverseSwitch {
            objectName: "lb2Reverse"
            width: root.width * 0.42; height: root._hh
            _needs_change_flag: false
            _slot: root._fn === "TILT" ? 124 : 127
        }
    }
}
