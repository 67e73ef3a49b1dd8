import QtQuick 2.15

// Push button with a corner frame.
Item {
    id: root
    property string _header: ""
    property real _headerPixelSize: 0.3
    property int _index: 0
    property bool _is_include_frame: true
    property color _frame_color: layoutInfor._frame_color
    property alias _mousearea: area
    signal _click()
    signal _press_and_hold()

    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        color: area.pressed ? layoutInfor._active_hovered_color
             : area.containsMouse ? layoutInfor._active_color : layoutInfor._inactive_color
        border.color: layoutInfor._control_color
        border.width: 1
    }
    V_CornerFrame { anchors.fill: parent; visible: root._is_include_frame; _color: root._frame_color }
    Text {
        objectName: "buttonLabel"
        anchors.centerIn: parent
        // A label never runs into the frame: long ones shrink to keep a margin.
        width: parent.width * 0.86
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 6
        text: root._header
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * root._headerPixelSize)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root._click()
        onPressAndHold: root._press_and_hold()
    }
}
