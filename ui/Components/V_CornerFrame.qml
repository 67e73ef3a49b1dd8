import QtQuick 2.15

// Four corner brackets drawn around a control.
Item {
    id: root
    property color _color: layoutInfor._frame_color
    property real _len: Math.min(width, height) * 0.25
    property real _thick: layoutInfor._button_frame_width
    // See layoutInfor.nearlyOpaque: no unpainted edge pixels.
    readonly property color _drawn: layoutInfor.nearlyOpaque(_color)
    Repeater {
        model: 4
        Item {
            x: (index % 2) ? root.width - root._len : 0
            y: (index > 1) ? root.height - root._len : 0
            width: root._len
            height: root._len
            Rectangle { width: parent.width; height: root._thick; color: root._drawn; y: index > 1 ? parent.height - height : 0 }
            Rectangle { width: root._thick; height: parent.height; color: root._drawn; x: (index % 2) ? parent.width - width : 0 }
        }
    }
}
