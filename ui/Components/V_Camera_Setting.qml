import QtQuick 2.15

// Side button at the right edge that opens the camera profiles (Wren U).
Item {
    id: root
    signal _click()
    function _show() { visible = true }
    function _hide() { visible = false }
    Rectangle {
        anchors.fill: parent
        radius: width * 0.2
        color: area.containsMouse ? layoutInfor._active_hovered_color : layoutInfor._active_color
        border.color: layoutInfor._control_color
    }
    Image {
        anchors.centerIn: parent
        width: parent.width * 0.7
        height: width
        sourceSize: Qt.size(width, height)
        source: "qrc:/icons/camera.svg"
    }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: root._click() }
}
