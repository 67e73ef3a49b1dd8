import QtQuick 2.15

// Content text of a dialog.
Text {
    objectName: "dialogText"
    color: layoutInfor._text_white
    font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.8)
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
