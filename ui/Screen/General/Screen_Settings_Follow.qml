import QtQuick 2.15
import "../../Components"

// Follow speed, smoothing and window of tilt and pan, and tilt lock/follow.
Item {
    id: root
    objectName: "settingsFollow"
    readonly property bool _connected: messagesManager.isSystemConnected
    readonly property bool _pan: !axisSwitch._status
    readonly property real _vw: width * 0.16
    readonly property real _vh: height * 0.36
    readonly property real _hh: height * 0.13
    readonly property int _base: _pan ? 34 : 30

    V_Switch {
        id: axisSwitch
        objectName: "followAxisSwitch"
        width: root.width * 0.36; height: root._hh
        _leftContent: "TILT"; _rightContent: "PAN"
        _status: true
        on_Usr_switched: function (status) { _data.setLocal(29, status ? 0 : 1) }
    }

    Row {
        id: editors
        anchors.top: axisSwitch.bottom
        anchors.topMargin: root._hh * 0.6
        spacing: root.width * 0.03
        Repeater {
            model: [{ h: "SPEED", o: 0, max: 180 }, { h: "SMOOTH", o: 1, max: 100 }, { h: "WINDOW", o: 2, max: 50 }]
            V_Display_Vertical {
                objectName: "follow" + modelData.h
                width: root._vw; height: root._vh
                _header: modelData.h
                _index: root._base + modelData.o
                _valueInt: _data.at(root._base + modelData.o)
                _limit_min: _data.editorLimits(_index, 0, modelData.max).min; _limit_max: _data.editorLimits(_index, 0, modelData.max).max
            }
        }
    }

    V_SlotSwitch {
        objectName: "tiltLockSwitch"
        visible: !root._pan
        anchors.top: editors.bottom
        anchors.topMargin: root._hh * 0.6
        width: root.width * 0.5; height: root._hh
        _leftContent: "TILT LOCK"; _rightContent: "TILT FOLLOW"; _text_size: 0.36
        _slot: 33; _left_value: 0
        pID: _data._pID[33]
        on_Usr_switched: function (status) {
            if (!root._connected)
                return
            messagesManager.sendDataToBoard(_data._pID[33], status ? 0 : 1)
            _request_signal = true
        }
    }
}
