import QtQuick 2.15

// One tab of a two-tab switch.
Item {
    id: root
    property string _header: ""
    property bool active: false
    signal _click()
    Rectangle {
        anchors.fill: parent
        color: root.active ? layoutInfor._active_hovered_color : layoutInfor._inactive_color
        border.color: root.active ? layoutInfor._control_color : layoutInfor._status_color
    }
    Text {
        anchors.centerIn: parent
        text: root._header
        color: root.active ? layoutInfor._text_cyan : layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * 0.4)
    }
    MouseArea { anchors.fill: parent; onClicked: root._click() }
}
