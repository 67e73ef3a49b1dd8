import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules

// SBUS, Spektrum and PPM: per function the receiver channel, and for the
// axes smoothing, dead zone, speed-or-angle and reverse.
Item {
    id: root
    property string _kind: "sbus"
    property string _entry: "SBUS"
    property string _fn: "MODE"
    readonly property bool _connected: messagesManager.isSystemConnected
    readonly property bool _axis: _fn === "TILT" || _fn === "ROLL" || _fn === "PAN"
    readonly property int _channelSlot: Rules.channelSlot(_kind, _fn)
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46

    function writeSwitch(slot, value, sw) {
        if (!_connected || !messagesManager.rc_type_change_get())
            return false
        messagesManager.sendDataToBoard(_data._pID[slot], value)
        sw._request_signal = true
        return true
    }

    V_RcDefaultType { _entry: root._entry }

    ButtonGroup { id: fnGroup }
    Row {
        id: fnMenu
        spacing: root.width * 0.01
        Repeater {
            model: Rules.functions
            V_MenuItem {
                objectName: "rcFunction_" + modelData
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
            V_Display_Horizontal {
                objectName: "rcChannel"
                width: root._hw; height: root._hh
                _header: "CHANNEL"; _index: root._channelSlot; _valueInt: _data.at(root._channelSlot)
                _is_channel: true; _limit_min: 0; _limit_max: 18
            }
            Text {
                objectName: "rcLiveValue"
                visible: Rules.liveShown(_data.at(root._channelSlot))
                anchors.verticalCenter: parent.verticalCenter
                text: String(_data.at(root._channelSlot + 1))
                color: layoutInfor._text_cyan
                font.pixelSize: Math.max(7, root._hh * 0.5)
            }
        }
        V_Display_Horizontal {
            objectName: "rcSmooth"
            visible: root._axis
            width: root._hw; height: root._hh
            _header: "SMOOTH"
            _index: root._axis ? Rules.smoothSlot(root._kind, root._fn) : 0
            _valueInt: _data.at(_index)
            _limit_min: 0; _limit_max: 100
        }
        V_Display_Horizontal {
            objectName: "rcDeadZone"
            visible: root._axis
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"
            _index: root._axis ? Rules.deadZoneSlot[root._fn] : 0
            _valueInt: _data.at(_index)
            _limit_min: -100; _limit_max: 100
        }
        ModeSelector {
            visible: root._fn === "MODE" && [2, 18].indexOf(Number(_data.at(140))) >= 0
            width: root.width * 0.9; height: root._hh * 3
        }
    }

    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_SlotSwitch {
            id: speedAngle
            objectName: "rcSpeedAngle"
            visible: root._fn === "TILT" || root._fn === "ROLL"
            width: root.width * 0.42; height: root._hh
            _leftContent: "SPEED"; _rightContent: "ANGLE"
            _slot: visible ? Rules.speedAngleSlot(root._kind, root._fn) : -1
            _left_value: 1
            pID: _slot >= 0 ? _data._pID[_slot] : ""
            on_Usr_switched: function (status) {
                if (!root.writeSwitch(_slot, status ? 1 : 0, speedAngle))
                    _follow()
            }
        }
        V_ReverseSwitch {
            objectName: "rcReverse"
            visible: root._axis
            width: root.width * 0.42; height: root._hh
            _slot: root._axis ? Rules.reverseSlot[root._fn] : 124
        }
        V_SlotSwitch {
            objectName: "rcSbusKind"
            visible: root._kind === "sbus"
            width: root.width * 0.42; height: root._hh
            _leftContent: "FASST"; _rightContent: "SFHSS"
            _slot: 141; _left_value: 1; _mask: 0xFF
            pID: _data._pID[58]
            on_Usr_switched: function (status) {
                if (!root._connected || !messagesManager.rc_type_change_get()) {
                    _follow()
                    return
                }
                sendData(pID, status ? 1 : 13)
                _request_signal = true
            }
        }
        V_SlotSwitch {
            objectName: "rcSpektrumBits"
            visible: root._kind === "spektrum"
            width: root.width * 0.42; height: root._hh
            _leftContent: "10 BITS"; _rightContent: "11 BITS"
            _slot: 141; _left_value: 5; _mask: 0xFF
            pID: _data._pID[58]
            on_Usr_switched: function (status) {
                if (!root._connected || !messagesManager.rc_type_change_get()) {
                    _follow()
                    return
                }
                sendData(pID, status ? 5 : 4)
                _request_signal = true
            }
        }
    }
}
