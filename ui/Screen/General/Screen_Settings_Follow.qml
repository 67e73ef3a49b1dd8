import QtQuick 2.15
import Ostra 1.0
import "../../Components"

// Follow speed, smoothing and window of tilt and pan, and tilt lock/follow.
Item {
    id: root
    objectName: "settingsFollow"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property bool _pan: !axisSwitch._status
    readonly property real _vw: width * 0.16
    readonly property real _vh: height * 0.36
    readonly property real _hh: height * 0.13

    V_Switch {
        id: axisSwitch
        objectName: "followAxisSwitch"
        width: root.width * 0.36; height: root._hh
        _leftContent: "TILT"; _rightContent: "PAN"
        _status: true
    }

    // One header size for the row: the one at which its widest header fits.
    readonly property real _header_px: {
        var size = 0
        for (var i = 0; i < followEditors.count; ++i) {
            var e = followEditors.itemAt(i)
            if (e)
                size = size > 0 ? Math.min(size, e.headerFitSize) : e.headerFitSize
        }
        return size
    }

    Row {
        id: editors
        anchors.top: axisSwitch.bottom
        anchors.topMargin: root._hh * 0.6
        spacing: root.width * 0.03
        Repeater {
            id: followEditors
            model: [{ h: "SPEED", tilt: "PITCH_FOLLOW", pan: "YAW_FOLLOW" }, { h: "SMOOTH", tilt: "PITCH_FILTER", pan: "YAW_FILTER" },
                    { h: "WINDOW", tilt: "TILT_WINDOW", pan: "PAN_WINDOW" }]
            V_ParamEditor {
                objectName: "follow" + modelData.h
                width: root._vw; height: root._vh
                _header: modelData.h
                _header_pixel_size: root._header_px
                name: root._pan ? modelData.pan : modelData.tilt
            }
        }
    }

    V_ParamSwitch {
        objectName: "tiltLockSwitch"
        visible: !root._pan
        anchors.top: editors.bottom
        anchors.topMargin: root._hh * 0.6
        width: root.width * 0.5; height: root._hh
        _leftContent: "TILT LOCK"; _rightContent: "TILT FOLLOW"; _text_size: 0.36
        name: "ROLL_D"; _left_value: 0; _right_value: 1
    }
}
