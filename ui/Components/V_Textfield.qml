import QtQuick 2.15
import QtQuick.Controls 2.15

// Text field in the palette.
TextField {
    id: root
    property real _text_size: 0.6
    property string _placeholderText: ""
    property string _current_text: text
    signal _accept()
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 5
    placeholderText: _placeholderText
    placeholderTextColor: layoutInfor._text_gray
    color: layoutInfor._text_white
    font.pixelSize: Math.max(6, height * _text_size * 0.7)
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    background: Rectangle {
        color: layoutInfor._combobox_color
        border.color: root.activeFocus ? layoutInfor._control_color : layoutInfor._status_color
    }
    onAccepted: root._accept()
}
