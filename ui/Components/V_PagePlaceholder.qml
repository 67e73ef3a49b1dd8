import QtQuick 2.15

// A page of the menu that this version does not offer yet.
Item {
    id: root
    property string _title: ""
    Text {
        id: title
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        text: root._title
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
        font.bold: true
    }
    Text {
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "This page is not available in this version of OstraDesktop."
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.4)
    }
}
