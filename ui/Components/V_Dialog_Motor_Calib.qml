import QtQuick 2.15
import "../Helper/CalibrationFlow.js" as Flow

// Motor calibration: the gimbal must report that it started (status bit 5)
// before a "finished" status counts; then done, or failed on a timeout or a
// start that never came.
V_Dialog_Base {
    id: root
    property var _flow: ({ state: "", started: false })
    property string _text: ""
    property var _labels: ["EXIT", "OK"]
    property bool _buttons_enabled: true
    property bool _waiting_text: false
    property int _timeout_ms: 180000
    property int _start_watch_ms: 10000
    readonly property string flowState: _flow.state

    function _show(title, content, height, width) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _enter({ state: "ask", started: false })
        open()
    }

    function _event(e) {
        var n = Flow.motorNext(_flow, e)
        if (n.state !== _flow.state || (e === "ok" && n.state === "running"))
            _enter(n)
        else
            _flow = n
    }

    function _enter(n) {
        _flow = n
        timeout.stop(); startWatch.stop(); textDelay.stop()
        _waiting_text = false
        if (n.state === "ask") {
            _text = _content; _labels = ["EXIT", "OK"]; _buttons_enabled = true
        } else if (n.state === "running") {
            gimbalSession.calibMotor()
            timeout.interval = _timeout_ms; timeout.start()
            startWatch.interval = _start_watch_ms; startWatch.start()
            textDelay.start()
            _text = "Motor calibration is starting..."
            _buttons_enabled = false
        } else if (n.state === "done") {
            _text = "Motor calibration is Done !"; _labels = ["EXIT"]; _buttons_enabled = true
        } else if (n.state === "failed") {
            _text = n.reason === "no_start" ? "Motor calibration did not start.\nPress OK to try again..."
                                            : "Motor calibration failed with timeout.\nPress OK to try again..."
            _labels = ["EXIT", "OK"]; _buttons_enabled = true
        }
    }

    onClosed: { timeout.stop(); startWatch.stop(); textDelay.stop(); _flow = { state: "", started: false } }

    Timer { id: timeout; onTriggered: root._event("timeout") }
    Timer { id: startWatch; onTriggered: if (!root._flow.started) root._event("no_start") }
    Timer {
        id: textDelay
        interval: 1500
        onTriggered: {
            if (root._flow.state !== "running")
                return
            root._waiting_text = true
            root._text = "It will take about a minute to finish. Please wait..."
        }
    }

    Connections {
        target: gimbalSession
        function onCalibratingMotor() { if (root.isOpen && root._flow.state === "running") root._event("busy") }
        function onMotorCalibrationFinished() { if (root.isOpen && root._flow.state === "running") root._event("finished") }
    }

    V_DialogText { objectName: "motorCalibText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._text }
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
        buttonsEnabled: root._buttons_enabled
        onChosen: function (label) {
            if (label === "OK")
                root._event("ok")
            else
                root.close()
        }
    }
}
