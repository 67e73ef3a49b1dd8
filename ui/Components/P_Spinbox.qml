import QtQuick 2.15
import QtQuick.Controls 2.15

// Small integer spin box.
SpinBox {
    id: root
    property int _index: 0
    property int _value: 1
    value: _value
    onValueModified: _value = value
    implicitHeight: layoutInfor._height_unit_lv1
    editable: true
    font.pixelSize: Math.max(6, height * 0.45)
    palette.text: layoutInfor._text_white
    palette.base: layoutInfor._combobox_color
    palette.button: layoutInfor._active_color
    palette.buttonText: layoutInfor._text_cyan
}
