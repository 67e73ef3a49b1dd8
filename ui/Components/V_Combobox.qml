import QtQuick 2.15
import QtQuick.Controls 2.15

// Drop-down list in the palette.
ComboBox {
    id: root
    property real _text_size: 0.5
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 4
    font.pixelSize: Math.max(6, height * _text_size)
    opacity: enabled ? 1 : 0.4
    background: Rectangle {
        color: layoutInfor._combobox_color
        border.color: root.activeFocus ? layoutInfor._control_color : layoutInfor._status_color
    }
    contentItem: Text {
        leftPadding: root.height * 0.2
        text: root.displayText
        font: root.font
        // A long choice shrinks a little before it is cut.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(6, Math.round(root.font.pixelSize * 0.7))
        color: layoutInfor._text_white
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        objectName: "comboItem_" + index
        width: root.width
        height: root.height
        contentItem: Text {
            text: root.textRole ? (Array.isArray(root.model) ? modelData[root.textRole] : model[root.textRole]) : modelData
            color: highlighted ? layoutInfor._text_black : layoutInfor._text_white
            font: root.font
            verticalAlignment: Text.AlignVCenter
        }
        highlighted: root.highlightedIndex === index
        background: Rectangle { color: highlighted ? layoutInfor._control_color : layoutInfor._combobox_color }
    }
}
