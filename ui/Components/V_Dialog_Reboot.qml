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
    // When set, done needs confirm() before the last step ends; otherwise
    // the dialog ends in "failed" with _failed_text.
    property bool _wait_confirm: false
    property bool _confirmed: false
    property string _failed_text: ""
    signal rebootRequested()

    function confirm() {
        if (!_wait_confirm || _confirmed || (state !== _steps[1] && state !== _steps[2]))
            return
        _confirmed = true
        state = _steps[2]
        _advance()
    }

    function _begin(title, content, height, width, type) {
        _title = title; _content = content; _height = height; _width = width; _type = type
        _step_text = content
        _buttons_enabled = true
        _labels = ["CANCEL", "OK"]
        _confirmed = false
        state = _steps[0]
        open()
    }

    function _advance() {
        if (state === _steps[0]) {
            state = _steps[1]
            _step_text = "Watting system reboot ..."
            _buttons_enabled = false
            rebootRequested()
            stepTimer.restart()
        } else if (state === _steps[1]) {
            state = _steps[2]
            stepTimer.restart()
        } else if (state === _steps[2]) {
            stepTimer.stop()
            if (_wait_confirm && !_confirmed) {
                state = "failed"
                _step_text = _failed_text
                _labels = ["CANCEL"]
                _buttons_enabled = true
                return
            }
            state = "done"
            _data.setLocal(_data_index._index_connect_serial, true)
            messagesManager.setValue_buffer(true, _data_index._index_connect_serial)
            messagesManager.requestHeartbeatStream()
            messagesManager.setIsSystemConnected(false)
            messagesManager.setIsSystemConnected(true)
            messagesManager.initDataStreamRequest()
            _step_text = _done_text
            _labels = ["CANCEL", "ACCEPT"]
            _buttons_enabled = true
        }
    }

    onClosed: { stepTimer.stop(); state = "" }

    Timer { id: stepTimer; interval: root._step_interval; onTriggered: root._advance() }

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
