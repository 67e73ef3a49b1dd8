import QtQuick 2.15
import Ostra 1.0

// Maps the three positions of the remote-control mode switch to gimbal modes.
Item {
    id: root
    readonly property var _all: [{ text: "OFF", mode: 0 }, { text: "LOCK", mode: 1 },
                                 { text: "FOLLOW", mode: 2 }, { text: "MAPPING", mode: 3 }]
    readonly property var _version: Gimbal.param("VERSION_X")
    readonly property bool _full: _version.known && Number(_version.value) >= 7
    readonly property var _options: _full ? [_all, _all, _all] : [[_all[0]], [_all[1]], [_all[2], _all[3]]]
    // The models whose firmware maps the switch positions.
    readonly property bool _shown: [2, 18].indexOf(Gimbal.modelCode) >= 0
    readonly property var _mapping: Gimbal.param("SKIP_GYRO_CALIB")
    readonly property var _parts: ["remoteModeLow", "remoteModeMiddle", "remoteModeHigh"]
    // Mode index chosen for low, middle and high, as the gimbal reported it.
    property var _selected: [-1, -1, -1]
    property bool _dirty: false
    readonly property var _modeChannel: Gimbal.param("SBUS_MODE_CHAN")
    readonly property var _channelValue: _modeChannel.known && Gimbal.rc.known
                                         ? Gimbal.rc.channels[Number(_modeChannel.value) - 1] : undefined
    readonly property real _channel: _channelValue !== undefined ? Number(_channelValue) : 0
    readonly property int _position: _channel < -300 ? 0 : _channel < 300 ? 1 : 2

    visible: _shown
    implicitHeight: layoutInfor._height_unit_lv1 * 3
    implicitWidth: layoutInfor._width_unit_lv1 * 12

    function _read() {
        if (_dirty || !_mapping.known)
            return
        var s = []
        for (var level = 0; level < 3; ++level)
            s.push(Number(_mapping.part(_parts[level])))
        _selected = s
    }

    Component.onCompleted: _read()
    Connections {
        target: root._mapping
        function onValueChanged() { root._read() }
    }

    Timer {
        objectName: "modeSendTimer"
        interval: 100
        repeat: true
        running: root.visible
        onTriggered: {
            if (!root._dirty)
                return
            var s = root._selected
            for (var i = 0; i < 3; ++i)
                if (!(s[i] >= 0 && s[i] <= 3))
                    return
            root._dirty = false
            gimbalSession.remoteModeChange(s[0], s[1], s[2])
        }
    }

    Column {
        anchors.fill: parent
        spacing: root.height * 0.05
        Row {
            spacing: root.width * 0.04
            Repeater {
                model: 3
                Column {
                    spacing: 2
                    Text {
                        text: ["LOW", "MIDDLE", "HIGH"][index]
                        color: root._position === index ? layoutInfor._text_cyan : layoutInfor._text_gray
                        font.pixelSize: Math.max(6, root.height * 0.14)
                    }
                    V_Combobox {
                        objectName: "modeLevel" + index
                        width: root.width * 0.28
                        height: root.height * 0.3
                        model: root._options[index].map(function (o) { return o.text })
                        currentIndex: {
                            var opts = root._options[index]
                            for (var i = 0; i < opts.length; ++i)
                                if (opts[i].mode === root._selected[index])
                                    return i
                            return -1
                        }
                        onActivated: function (i) {
                            var s = root._selected.slice()
                            s[index] = root._options[index][i].mode
                            root._selected = s
                            root._dirty = true
                        }
                    }
                }
            }
        }
        // Live position of the mode channel on its -300 / 300 scale.
        Item {
            width: root.width * 0.9
            height: root.height * 0.3
            Rectangle { width: parent.width; height: 2; anchors.verticalCenter: parent.verticalCenter; color: layoutInfor._status_color }
            Repeater {
                model: [{ t: "-300", x: 1 / 3 }, { t: "300", x: 2 / 3 }]
                Text { x: parent.width * modelData.x - width / 2; text: modelData.t; color: layoutInfor._text_gray; font.pixelSize: Math.max(6, root.height * 0.1) }
            }
            Rectangle {
                objectName: "positionMarker"
                width: parent.height * 0.4; height: width; radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                x: parent.width * (root._position + 0.5) / 3 - width / 2
                color: layoutInfor._control_color
            }
        }
    }
}
