import QtQuick 2.15
import Ostra 1.0

// Search splash: every serial port and the Wi-Fi network at once, for at most 30 s.
Item {
    id: root
    property bool _serial_done: false
    property bool _wifi_done: false
    property real progress_value: 0
    property real _size: bar.width / 4
    property int _direction: 1
    property bool _done: false
    property int _search_timeout: 30000
    signal searching_done(bool status)

    function start_search() {
        serialConnection.start_auto_connect()
        socketConnection.tryConnect(true)
    }

    function _finish(found) {
        if (_done)
            return
        _done = true
        searchTimeout.stop()
        searching_done(found)
    }

    Timer { interval: 300; running: true; onTriggered: root.start_search() }
    Timer {
        id: searchTimeout
        interval: root._search_timeout
        running: true
        onTriggered: { mainWindow.deviceFound = false; root._finish(false) }
    }
    Timer { id: foundDelay; interval: 1000; onTriggered: root._finish(true) }

    // Not found once both searches have given up.
    Connections {
        target: serialConnection
        enabled: !root._done
        function onAuto_connect_failed() {
            root._serial_done = true
            if (root._wifi_done && !foundDelay.running)
                root._finish(false)
        }
    }
    Connections {
        target: socketConnection
        enabled: !root._done
        function onIsSocketConnectedChanged(up) {
            if (up || gimbalSession.isSystemConnected)
                return
            root._wifi_done = true
            if (root._serial_done && !foundDelay.running)
                root._finish(false)
        }
    }
    Connections {
        target: gimbalSession
        enabled: !root._done
        function onIsSystemConnectedChanged(connected) {
            if (connected) {
                if (foundDelay.running)
                    return
                mainWindow.deviceFound = true
                searchTimeout.stop()
                // Named after the link the gimbal's bytes came in on.
                if (Gimbal.link === "serial")
                    gimbalSession.getComportConnect(serialConnection.get_connected_portname())
                foundDelay.start()
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height * 0.04
        color: layoutInfor._background
        border.color: layoutInfor._frame_color
        border.width: layoutInfor._button_frame_width
    }
    Image {
        objectName: "splashLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.12
        width: parent.width * 0.5
        height: parent.height * 0.45
        fillMode: Image.PreserveAspectFit
        // Decoded at the size it is drawn: the logo fitted into the box.
        sourceSize.width: Math.min(width, height * layoutInfor._image_logo_aspect)
        sourceSize.height: Math.min(height, width / layoutInfor._image_logo_aspect)
        source: layoutInfor._image_logo
    }
    Text {
        objectName: "searchingText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.64
        text: "Searching device..."
        color: layoutInfor._text_white
        font.pixelSize: Math.max(8, parent.height * 0.06)
    }
    Rectangle {
        id: bar
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.78
        width: parent.width * 0.7
        height: parent.height * 0.03
        color: layoutInfor._active_color
        border.color: layoutInfor._control_color
        Rectangle {
            x: root.progress_value
            width: root._size
            height: parent.height
            color: layoutInfor._control_color
        }
    }
    // Devices the search found but could not open, and why.
    Text {
        objectName: "searchOpenFailure"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.84
        width: parent.width * 0.85
        horizontalAlignment: Text.AlignHCenter
        visible: text !== ""
        text: serialConnection.scanFailures.join("\n")
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        color: layoutInfor._error_color
        font.pixelSize: Math.max(7, parent.height * 0.028)
    }
    // The thumb moves 5 px every 5 ms and turns at the ends.
    Timer {
        interval: 5
        repeat: true
        running: root.visible && !root._done
        onTriggered: {
            var next = root.progress_value + 5 * root._direction
            var end = bar.width - root._size
            if (next >= end) { next = end; root._direction = -1 }
            else if (next <= 0) { next = 0; root._direction = 1 }
            root.progress_value = next
        }
    }
}
