import QtQuick 2.15

// Maps the three positions of the remote-control mode switch to gimbal modes.
Item {
    id: root
    readonly property var _all: [{ text: "OFF", mode: 0 }, { text: "LOCK", mode: 1 },
                                 { text: "FOLLOW", mode: 2 }, { text: "MAPPING", mode: 3 }]
    readonly property bool _full: Number(_data.at(_data_index._index_infor_version_x)) >= 7
    readonly property var _options: _full ? [_all, _all, _all] : [[_all[0]], [_all[1]], [_all[2], _all[3]]]
    // Mode index chosen for low, middle and high, as the gimbal reported it.
    property var _selected: [-1, -1, -1]
    property bool _dirty: false
    readonly property var _flag: _data.at(_data_index._index_imu_gyro_calib_atstartup)
    readonly property real _channel: Number(_data.at(_data_index._index_sbus_mode_value))
    readonly property int _position: _channel < -300 ? 0 : _channel < 300 ? 1 : 2

    visible: [2, 18].indexOf(Number(_data.at(_data_index._index_infor_system_model))) >= 0
    implicitHeight: layoutInfor._height_unit_lv1 * 3
    implicitWidth: layoutInfor._width_unit_lv1 * 12

    function _read() {
        var s = []
        for (var level = 0; level < 3; ++level)
            s.push(messagesManager.get_remoteMode(level, Number(_flag)))
        _selected = s
    }

    Component.onCompleted: if (Number(_flag) === 0) _read()
    on_FlagChanged: _read()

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
            messagesManager.remoteModeChange(s[0], s[1], s[2])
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
