import QtQuick 2.15
import QtQuick.Controls 2.15

// Accompanies a search started from the device-selection screen.
V_Dialog_Base {
    id: root
    property string _state: "idle"
    property string _state_buf: "idle"
    property int _checking_cnt: 0
    property int _checking_max_try: 0
    property int _timeout_interval: 10000
    _blocks_dashboard: false

    readonly property var _texts: ({
        "checking": ["Searching device...", "Do not unplug device until processing done."],
        "check_failed": ["No device found.", "Please double check the connection.\nThen press SEARCH to try again."],
        "ask_4_upgrade": ["No device found.", "Maybe your device's firmware was broken.\n\nDo you want to setup connection manually and re-flash firmware for your device?"]
    })
    _title: _texts[_state] ? _texts[_state][0] : ""
    _content: _texts[_state] ? _texts[_state][1] : ""

    function _show(title, content, height, width) {
        _height = _scaled(height, true)
        _width = _scaled(width, false)
        open()
    }

    // Prepares the checking state and starts the overall time-out.
    function _set_state(state) {
        _state_buf = state === undefined ? "checking" : state
        timeout.restart()
    }

    onOpened: {
        _state = _state_buf
        _checking_cnt = 0
    }
    onClosed: {
        timeout.stop()
        _state = "idle"
        _state_buf = "idle"
    }

    function _failed() {
        if (_state === "idle" || _state === "ask_4_upgrade")
            return
        if (_checking_cnt >= _checking_max_try) {
            _state = "ask_4_upgrade"
            timeout.stop()
        } else {
            _checking_cnt += 1
            _state = "check_failed"
        }
    }

    Timer {
        id: timeout
        interval: root._timeout_interval
        onTriggered: if (root._state !== "idle") root._state = "ask_4_upgrade"
    }

    Connections {
        target: gimbalSession
        function onIsSystemConnectedChanged(connected) {
            if (root._state === "idle")
                return
            if (connected)
                root.close()
            else
                root._failed()
        }
    }
    Connections {
        target: serialConnection
        function onAuto_connect_failed() { root._failed() }
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    BusyIndicator {
        objectName: "reconnectBusy"
        running: root._state === "checking"
        visible: running
        anchors.centerIn: parent
        anchors.verticalCenterOffset: parent.height * 0.2
        height: parent.height * 0.25
        width: height
    }
    V_DialogButtons {
        labels: root._state === "ask_4_upgrade" ? ["OK", "EXIT"] : ["SEARCH", "EXIT"]
        buttonsEnabled: root._state !== "checking"
        onChosen: function (label) {
            if (label === "EXIT") {
                root.close()
            } else if (label === "SEARCH") {
                if (devSelectLoader.item)
                    devSelectLoader.item.search_again()
                root._state = "checking"
            } else if (label === "OK") {
                mainWindow.is_show_main = true
                mainDashboard.active_connect_page()
                serialConnection.closeSerialPort()
                root.close()
            }
        }
    }
}
