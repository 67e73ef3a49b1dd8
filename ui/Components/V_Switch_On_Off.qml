import QtQuick 2.15

// On/off toggle. For gimbal controls the press only asks (_usr_switch) and
// the state follows what the gimbal reports.
Item {
    id: root
    property bool _status: false
    property string _leftContent: "ON"
    property bool _is_control_gimbal: false
    property bool _data_direction: false
    signal _usr_switch()

    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 2.5
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root._status ? layoutInfor._active_hovered_color : "transparent"
        border.color: root._status ? layoutInfor._control_color : layoutInfor._status_color
        Rectangle {
            objectName: "switchKnob"
            // On its way to the other side (the pictures wait for it).
            readonly property bool moving: knobMove.running
            width: parent.height * 0.8
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            x: root._status ? parent.width - width - parent.height * 0.1 : parent.height * 0.1
            color: root._status ? layoutInfor._control_color : layoutInfor._status_color
            Behavior on x { NumberAnimation { id: knobMove; duration: 120 } }
        }
        // Centred in the part of the track the knob leaves free.
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: (root._status ? parent.width - parent.height * 0.9 : parent.width + parent.height * 0.9) / 2 - width / 2
            text: root._status ? root._leftContent : "OFF"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(6, root.height * 0.4)
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            root._data_direction = true
            if (root._is_control_gimbal)
                root._usr_switch()
            else
                root._status = !root._status
        }
    }
}
