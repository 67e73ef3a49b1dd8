import QtQuick 2.15

// A small heading over a group of editors.
Text {
    property real _size: 0.42
    color: layoutInfor._text_cyan
    font.pixelSize: Math.max(7, layoutInfor._height_unit_lv1 * _size)
    font.bold: true
}
