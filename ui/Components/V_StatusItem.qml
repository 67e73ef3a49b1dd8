import QtQuick 2.15

// Header and status text of the status bar; a blinking item shows in the
// error colour and toggles its visibility every 500 ms.
Item {
    id: root
    property string _header: ""
    property string _status: ""
    property bool _blinky: false
    property bool _blink_on: true
    readonly property alias statusText: statusLabel.text
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: row.implicitWidth
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.height * 0.25
        Text {
            visible: root._header !== ""
            text: root._header
            color: layoutInfor._status_color
            font.pixelSize: Math.max(6, root.height * 0.34)
        }
        Text {
            id: statusLabel
            objectName: "statusText"
            text: root._status
            color: root._blinky ? layoutInfor._error_color : layoutInfor._display_color
            font.pixelSize: Math.max(6, root.height * 0.34)
            font.bold: root._blinky
            opacity: root._blinky && !root._blink_on ? 0 : 1
        }
    }
    Timer {
        interval: 500
        repeat: true
        running: root._blinky && root.visible
        onTriggered: root._blink_on = !root._blink_on
        onRunningChanged: if (!running) root._blink_on = true
    }
}
