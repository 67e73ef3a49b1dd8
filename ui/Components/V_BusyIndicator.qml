import QtQuick 2.15

// Spinning ring shown while the gimbal works.
Item {
    id: root
    property bool running: false
    visible: running
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        color: "transparent"
        border.color: layoutInfor._control_color
        border.width: Math.max(2, width * 0.12)
        Rectangle { width: parent.width * 0.3; height: width; radius: width / 2; color: layoutInfor._control_color; x: parent.width * 0.35; y: 0 }
        RotationAnimation on rotation { running: root.running; from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }
}
