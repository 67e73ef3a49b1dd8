import QtQuick 2.15
import "../Helper/CalibrationFlow.js" as Flow

// Gyroscope or accelerometer calibration: ask, run with a timeout, and say
// done, failed or timed out. The accelerometer-tuning variant (_tuning)
// ends the tuning on the gimbal first and stays open on disconnection.
V_Dialog_Base {
    id: root
    property string _type: "gyro"
    property string _flow: ""
    property string _text: ""
    property var _labels: ["CANCEL", "OK"]
    property bool _buttons_enabled: true
    property bool _tuning: false
    property bool _applied: false
    // The gimbal was left in accelerometer tuning: every way out ends it.
    property bool _tuningOpen: false
    property int _timeout_ms: 60000
    readonly property alias busy: indicator.running

    function _show(title, content, height, width, type, applied, tuningOpen) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _type = type === undefined ? "gyro" : type
        _applied = applied === true
        _tuningOpen = tuningOpen === true
        _enter("ask")
        open()
    }

    function _event(e) {
        var n = Flow.imuNext(_flow, e)
        if (n !== _flow)
            _enter(n)
    }

    function _enter(state) {
        _flow = state
        timeout.stop()
        if (state === "ask") {
            _text = _content; _labels = ["CANCEL", "OK"]; _buttons_enabled = true
        } else if (state === "running") {
            if (_tuning && !_applied) {
                _enter("done")
                return
            }
            _text = "Calibration is running..."; _labels = ["CANCEL", "OK"]; _buttons_enabled = false
            timeout.interval = _timeout_ms
            timeout.start()
            if (_type === "accel")
                gimbalSession.calibAccel()
            else
                gimbalSession.calibGyro()
        } else {
            _endTuning()
            if (state === "done") {
                gimbalSession.requestAllParams()
                _text = "Calibration is Done !"; _labels = ["CANCEL", "ACCEPT"]
            } else if (state === "failed") {
                _text = "Calibration is Failed !\n Keep the system still and press OK to try again..."
                _labels = ["CANCEL", "OK"]
            } else {
                _text = "Calibration is Timeout !"; _labels = ["CANCEL", "ACCEPT"]
            }
            _buttons_enabled = true
        }
    }

    function _endTuning() {
        if (_tuning && (_tuningOpen || _applied))
            gimbalSession.calibAccel_tuning_end()
        _tuningOpen = false
        _applied = false
    }

    // CANCEL before or during the run ends the tuning too.
    onClosed: { timeout.stop(); _flow = ""; _endTuning() }

    Timer { id: timeout; onTriggered: root._event("timeout") }

    Connections {
        target: gimbalSession
        function onCalibImuFinishedChanged(status) {
            if (root.isOpen)
                root._event(status ? "finished_ok" : "finished_failed")
        }
        function onIsSystemConnectedChanged(value) {
            if (!value && !root._tuning)
                root.close()
        }
    }

    V_DialogText { objectName: "calibText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._text }
    V_BusyIndicator {
        id: indicator
        running: root._flow === "running"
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
