import QtQuick 2.15

// Two-position switch with a label on each side. The screen decides what a
// position means and writes it.
Item {
    id: root
    property bool _status: true
    property string _leftContent: "ON"
    property string _rightContent: "OFF"
    property bool _on_off: false
    property real _text_size: 0.4
    signal _usr_switched(bool status)

    // The user picks a side; picking the side it is on already changes nothing.
    function _choose(status) {
        layoutInfor.commitEdit()
        if (status === _status)
            return
        _status = status
        _usr_switched(_status)
    }

    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 5
    opacity: enabled ? 1 : 0.4

    Text {
        id: left
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.3
        horizontalAlignment: Text.AlignRight
        text: root._leftContent
        color: root._status ? layoutInfor._text_cyan : layoutInfor._text_gray
        font.pixelSize: Math.max(6, root.height * root._text_size)
        // A label is a target too: clicking it chooses its side.
        MouseArea { objectName: "switchLeft"; anchors.fill: parent; onClicked: root._choose(true) }
    }
    Rectangle {
        id: track
        objectName: "switchTrack"
        anchors.centerIn: parent
        width: parent.width * 0.3
        height: parent.height * 0.6
        radius: height / 2
        color: layoutInfor._active_color
        border.color: layoutInfor._control_color
        Rectangle {
            objectName: "switchKnob"
            // On its way to the other side (the pictures wait for it).
            readonly property bool moving: knobMove.running
            width: parent.height * 0.8
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            x: root._status ? parent.height * 0.1 : parent.width - width - parent.height * 0.1
            color: root._on_off ? (root._status ? "white" : "gray") : layoutInfor._control_color
            Behavior on x { NumberAnimation { id: knobMove; duration: 120 } }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root._choose(!root._status)
        }
    }
    Text {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.3
        text: root._rightContent
        color: !root._status ? layoutInfor._text_cyan : layoutInfor._text_gray
        font.pixelSize: Math.max(6, root.height * root._text_size)
        MouseArea { objectName: "switchRight"; anchors.fill: parent; onClicked: root._choose(false) }
    }
}
