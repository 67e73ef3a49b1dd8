import QtQuick 2.15
import "../Helper/CalibrationFlow.js" as Flow

// Home search. The screen switches the motors off before opening; every way
// out switches them back on: ACCEPT after the reboot and re-read, CANCEL and
// a timeout at once.
V_Dialog_Base {
    id: root
    property var _flow: ({ state: "", seen: false })
    property string _text: ""
    property var _labels: ["CANCEL", "OK"]
    property int _timeout_ms: 60000
    property int _after_reboot_ms: 6000
    readonly property string flowState: _flow.state

    function _show(title, content, height, width) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _enter({ state: "ask", seen: false })
        open()
    }

    function _event(e) {
        var n = Flow.homeNext(_flow, e)
        if (n.state !== _flow.state)
            _enter(n)
        else
            _flow = n
    }

    function _enter(n) {
        _flow = n
        timeout.stop()
        if (n.state === "ask") {
            _text = _content; _labels = ["CANCEL", "OK"]
        } else if (n.state === "running") {
            _text = "Search Home is running..."; _labels = ["CANCEL"]
            timeout.interval = _timeout_ms; timeout.start()
            gimbalSession.saveHomeOffset()
        } else if (n.state === "done") {
            _text = "Search Home is Done !"; _labels = ["CANCEL", "ACCEPT"]
        } else if (n.state === "timeout") {
            _text = "Search Home is Timeout !"; _labels = ["CANCEL"]
            gimbalSession.motorPowerEnable(1)
        }
    }

    function _choose(label) {
        if (label === "OK") {
            _event("ok")
            return
        }
        if (label === "ACCEPT") {
            gimbalSession.sendRebootGimbal()
            afterReboot.interval = _after_reboot_ms
            afterReboot.start()
        } else if (_flow.state !== "timeout") {
            gimbalSession.motorPowerEnable(1)
        }
        close()
    }

    onClosed: { timeout.stop(); _flow = { state: "", seen: false } }

    Timer { id: timeout; onTriggered: root._event("timeout") }
    // Runs on after the dialog closed.
    Timer {
        id: afterReboot
        onTriggered: {
            // A rebooted gimbal starts without the telemetry streams: ask again.
            gimbalSession.initDataStreamRequest()
            gimbalSession.requestAllParams()
            gimbalSession.motorPowerEnable(1)
        }
    }

    Connections {
        target: gimbalSession
        function onStatusSearchingHome() { if (root.isOpen) root._event("busy") }
        function onStatusSearchingHomeFinished() { if (root.isOpen) root._event("idle") }
    }

    V_DialogText { objectName: "searchHomeText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._text }
    V_BusyIndicator {
        running: root._flow.state === "running"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: buttons.top
        anchors.bottomMargin: parent.height * 0.04
        width: parent.height * 0.22; height: width
    }
    V_DialogButtons {
        id: buttons
        labels: root._labels
        onChosen: function (label) { root._choose(label) }
    }
}
