import QtQuick 2.15

// Restart of the controller after a port or identity change, in timed steps:
// ask, reboot and wait, reconnect, done.
V_Dialog_Base {
    id: root
    property string _type: ""
    property string _step_text: _content
    property bool _buttons_enabled: true
    property var _labels: ["CANCEL", "OK"]
    property int _step_interval: 5000
    // The state names of each step: ask, wait, reconnect.
    property var _steps: ["", "", ""]
    property string _done_text: ""
    property string _failed_text: "The gimbal did not answer after the restart. Check its cable and power, then reconnect."
    property int _heartbeat_wait_ms: 20000
    // Only a heartbeat from this component counts (-1: any gimbal heartbeat).
    property int _heartbeat_component: -1
    signal rebootRequested()

    function _begin(title, content, height, width, type) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false); _type = type
        _step_text = content
        _buttons_enabled = true
        _labels = ["CANCEL", "OK"]
        state = _steps[0]
        open()
    }

    function _advance() {
        if (state === _steps[0]) {
            state = _steps[1]
            _step_text = "Waiting for the system to reboot ..."
            _buttons_enabled = false
            rebootRequested()
            stepTimer.restart()
        } else if (state === _steps[1]) {
            // Reconnect: ask for the heartbeat and wait for one, within a bound.
            state = _steps[2]
            gimbalSession.requestHeartbeatStream()
            heartbeatWatch.timeout = _heartbeat_wait_ms
            heartbeatWatch.start()
        } else if (state === _steps[2]) {
            state = "done"
            gimbalSession.setIsSystemConnected(false)
            gimbalSession.setIsSystemConnected(true)
            gimbalSession.initDataStreamRequest()
            _step_text = _done_text
            _labels = ["CANCEL", "ACCEPT"]
            _buttons_enabled = true
        }
    }

    onClosed: { stepTimer.stop(); heartbeatWatch.stop(); state = "" }

    Timer { id: stepTimer; objectName: "stepTimer"; interval: root._step_interval; onTriggered: root._advance() }
    V_HeartbeatWatch {
        id: heartbeatWatch
        componentId: root._heartbeat_component
        onArrived: if (root.state === root._steps[2]) root._advance()
        onMissed: {
            if (root.state !== root._steps[2])
                return
            root.state = "failed"
            root._step_text = root._failed_text
            root._labels = ["CANCEL"]
            root._buttons_enabled = true
        }
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._step_text }
    V_DialogButtons {
        labels: root._labels
        buttonsEnabled: root._buttons_enabled
        onChosen: function (label) {
            if (label === "OK" && root.state === root._steps[0])
                root._advance()
            else
                root.close()
        }
    }
}
