import QtQuick 2.15

// Plain text in the display colour.
Text {
    property int size: 12
    color: layoutInfor._text_white
    font.pixelSize: size
}
