import QtQuick 2.15
import "../../Components"

// Herelink: speed, smoothing, dead zone and reverse for tilt or pan, and the
// scroll wheel as the gimbal reports it.
Item {
    id: root
    objectName: "controlsHerelink"
    readonly property bool _pan: !axisSwitch._status
    property int _scroll_wheel: 0
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.46

    V_RcDefaultType { _entry: "HERELINK" }

    Connections {
        target: messagesManager
        function onScroll_wheel_changed(value) { root._scroll_wheel = value }
    }

    V_Switch {
        id: axisSwitch
        objectName: "herelinkAxis"
        width: root.width * 0.36; height: root._hh
        _leftContent: "TILT"; _rightContent: "PAN"
        _status: true
    }
    Column {
        id: left
        anchors.top: axisSwitch.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.3
        V_Display_Horizontal {
            objectName: "herelinkSpeed"
            width: root._hw; height: root._hh
            _header: "SPEED"; _index: root._pan ? 125 : 122; _valueInt: _data.at(_index); _limit_min: 0; _limit_max: 180
        }
        V_Display_Horizontal {
            objectName: "herelinkSmooth"
            width: root._hw; height: root._hh
            _header: "SMOOTH"; _index: root._pan ? 126 : 123; _valueInt: _data.at(_index); _limit_min: 0; _limit_max: 100
        }
        V_Display_Horizontal {
            objectName: "herelinkDeadZone"
            width: root._hw; height: root._hh
            _header: "DEAD ZONE"; _index: root._pan ? 147 : 145; _valueInt: _data.at(_index); _limit_min: -100; _limit_max: 100
        }
    }
    Column {
        anchors.top: left.top
        anchors.left: left.right
        anchors.leftMargin: root.width * 0.04
        spacing: root._hh * 0.3
        V_ReverseSwitch {
            objectName: "herelinkReverse"
            width: root.width * 0.42; height: root._hh
            _needs_change_flag: false
            _slot: root._pan ? 127 : 124
        }
        Row {
            spacing: root.width * 0.02
            Text {
                text: "SCROLL WHEEL"
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, root._hh * 0.42)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "scrollWheelValue"
                text: String(root._scroll_wheel)
                color: layoutInfor._text_cyan
                font.pixelSize: Math.max(7, root._hh * 0.5)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
