import QtQuick 2.15
import QtQuick.Controls 2.15

// Radio button in the palette.
RadioButton {
    id: root
    property string _content: ""
    property ButtonGroup exclusiveGroup: null
    signal _click()
    ButtonGroup.group: exclusiveGroup
    text: _content
    implicitHeight: layoutInfor._height_unit_lv1
    onClicked: _click()
    indicator: Rectangle {
        x: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: root.height * 0.5
        height: width
        radius: width / 2
        color: "transparent"
        border.color: layoutInfor._control_color
        Rectangle { anchors.centerIn: parent; width: parent.width * 0.5; height: width; radius: width / 2; color: layoutInfor._control_color; visible: root.checked }
    }
    contentItem: Text {
        leftPadding: root.indicator.width + root.height * 0.2
        text: root.text
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * 0.4)
        verticalAlignment: Text.AlignVCenter
    }
}
