import QtQuick 2.15

// One face of the six-position calibration: waiting, measured now, or done.
Rectangle {
    id: root
    property string _header: ""
    property bool _done: false
    property bool _current: false
    color: _done ? layoutInfor._active_hovered_color : _current ? layoutInfor._active_color : "transparent"
    border.color: _current ? layoutInfor._control_color : _done ? layoutInfor._good_color : layoutInfor._status_color
    border.width: _current ? 2 : 1
    radius: height * 0.1
    Text {
        anchors.centerIn: parent
        width: parent.width * 0.9
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root._header + (root._done ? "\nDONE" : root._current ? "\nNOW" : "")
        color: root._done ? layoutInfor._good_color : layoutInfor._text_white
        font.pixelSize: Math.max(7, Math.min(root.height * 0.2, root.width / 5))
    }
}
