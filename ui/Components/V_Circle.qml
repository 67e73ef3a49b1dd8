import QtQuick 2.15

// Progress ring with the percentage in its centre, shown while flashing.
Item {
    id: root
    property bool running_circle: false
    property real _slide_value: 0
    property color _color: layoutInfor._control_color
    V_CanvasAnimation {
        anchors.fill: parent
        running_circle: root.running_circle
        _slide_value: root._slide_value
        _color: root._color
    }
    Text {
        anchors.centerIn: parent
        visible: root._slide_value > 0
        text: Math.round(root._slide_value) + " %"
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * 0.18)
    }
}
