import QtQuick 2.15
import QtQuick.Controls 2.15

// One port on the connection page; the items form one exclusive group.
Item {
    id: root
    property string _portname: ""
    property bool _in_use: _portname !== ""
    property bool checked: false
    property ButtonGroup exclusiveGroup: null
    signal _click()

    readonly property AbstractButton _groupButton: AbstractButton {
        checkable: true
        onCheckedChanged: root.checked = checked
        ButtonGroup.group: root.exclusiveGroup
    }
    onCheckedChanged: _groupButton.checked = checked
    Component.onCompleted: _groupButton.checked = checked

    width: layoutInfor._width_unit_lv1 * 4.5
    height: layoutInfor._height_unit_lv1 * 1.5
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        color: root.checked ? layoutInfor._active_hovered_color : area.containsMouse ? layoutInfor._active_color : "transparent"
        border.color: root.checked ? layoutInfor._control_color : layoutInfor._status_color
    }
    // The device's own name in full, its folder smaller below: a long path
    // cut in the middle would hide both ("/t…AL").
    readonly property int _cut: _portname.lastIndexOf("/")
    readonly property string _device: _cut >= 0 ? _portname.slice(_cut + 1) : _portname
    readonly property string _folder: _cut > 0 ? _portname.slice(0, _cut + 1) : ""
    Column {
        anchors.left: parent.left
        anchors.leftMargin: root.height * 0.3
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - root.height * 1.2
        Text {
            objectName: "portName"
            width: parent.width
            text: root._in_use ? root._device : "EMPTY"
            color: root._in_use ? layoutInfor._text_white : layoutInfor._text_gray
            font.pixelSize: Math.max(6, root.height * 0.35)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            elide: Text.ElideLeft
        }
        Text {
            objectName: "portFolder"
            width: parent.width
            visible: root._in_use && root._folder !== ""
            text: root._folder
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(6, root.height * 0.2)
            elide: Text.ElideLeft
        }
    }
    Text {
        objectName: "checkMark"
        anchors.right: parent.right
        anchors.rightMargin: root.height * 0.3
        anchors.verticalCenter: parent.verticalCenter
        visible: root.checked
        text: "\u2713"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(6, root.height * 0.5)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: root._in_use
        onClicked: { root.checked = true; root._click() }
    }
}
