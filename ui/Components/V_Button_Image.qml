import QtQuick 2.15
import Ostra 1.0

// Round image button with an optional caption; spins while active when
// animated. The spin steps with the attitude reports that bring new values
// (6 degrees each), so it never draws frames on its own.
Item {
    id: root
    property string _image: ""
    property real _scale: 0.5
    property bool _status: false
    property bool _allow_run: true
    property bool _had_animation: false
    property string _content: ""
    property bool _had_content: true
    property bool _data_direction: false
    signal click()
    readonly property bool _spinning: _had_animation && _allow_run && _status && enabled
    on_SpinningChanged: if (!_spinning) picture.rotation = 0

    opacity: enabled ? 1 : 0.35

    Rectangle {
        id: disc
        width: Math.min(root.width, root.height * (root._had_content ? 0.72 : 1))
        height: width
        radius: width / 2
        anchors.horizontalCenter: parent.horizontalCenter
        color: root._status ? layoutInfor._active_hovered_color : (area.containsMouse ? layoutInfor._active_color : "transparent")
        border.color: root._status ? layoutInfor._control_color : layoutInfor._status_color
        border.width: layoutInfor._button_frame_width
        Image {
            id: picture
            anchors.centerIn: parent
            width: parent.width * root._scale
            height: width
            sourceSize: Qt.size(width, height)
            source: root._image
            smooth: true
        }
    }
    Text {
        visible: root._had_content
        anchors.top: disc.bottom
        anchors.topMargin: root.height * 0.04
        anchors.horizontalCenter: parent.horizontalCenter
        text: root._content
        color: root._status ? layoutInfor._text_cyan : layoutInfor._text_white
        font.pixelSize: Math.max(6, Math.min(root.height * 0.16, root.width * 0.19))
    }
    Connections {
        target: root._spinning ? Gimbal.attitude : null
        function onChanged() { picture.rotation = (picture.rotation + 6) % 360 }
    }
    MouseArea {
        id: area
        anchors.fill: disc
        hoverEnabled: true
        onClicked: { root._data_direction = true; root.click() }
    }
}
