import QtQuick 2.15

// Busy light of a value-bound control: runs from the start of a confirmed
// write of its parameter until the gimbal holds the new value.
Item {
    id: root
    property string pid: ""
    property bool running: false
    Connections {
        target: gimbalSession
        function onWriteParamStatusChanged(status, name) {
            if (root.pid !== "" && name === root.pid)
                root.running = !status
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        color: "transparent"
        border.color: layoutInfor._control_color
        border.width: Math.max(1, width * 0.15)
        visible: root.running
        Rectangle { width: parent.width * 0.3; height: width; radius: width / 2; color: layoutInfor._control_color; x: parent.width * 0.35; y: 0 }
        RotationAnimation on rotation { running: root.running; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
    }
}
