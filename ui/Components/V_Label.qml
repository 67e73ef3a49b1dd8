import QtQuick 2.15

// Text label sized in its own height.
Item {
    id: root
    property string _header: ""
    property real _text_size: 0.4
    property bool _is_center: false
    property color _color: layoutInfor._text_white
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: label.implicitWidth
    Text {
        id: label
        anchors.fill: parent
        text: root._header
        color: root._color
        font.pixelSize: Math.max(6, root.height * root._text_size)
        horizontalAlignment: root._is_center ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
