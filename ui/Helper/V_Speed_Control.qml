import QtQuick 2.15

// Moves the gimbal to a tilt/pan target in one-degree steps, one every 10 ms.
Item {
    id: root
    property real _origin_tilt: 0
    property real _origin_pan: 0
    property real _step_tilt: 0
    property real _step_pan: 0
    property real _target_tilt: 0
    property real _target_pan: 0
    property int _steps: 0
    property int _done: 0

    function _round2(v) { return Math.round(Number(v) * 100) / 100 }

    function go_to(tilt, pan) {
        _origin_tilt = _round2(_data.at(_data_index._index_monitor_tilt_angle))
        _origin_pan = _round2(_data.at(_data_index._index_monitor_pan_angle))
        _target_tilt = tilt
        _target_pan = pan
        var dt = tilt - _origin_tilt
        var dp = pan - _origin_pan
        _steps = Math.floor(Math.max(Math.abs(dt), Math.abs(dp)) / 1) + 1
        _step_tilt = dt / _steps
        _step_pan = dp / _steps
        _done = 0
        stepTimer.restart()
    }

    Timer {
        id: stepTimer
        interval: 10
        repeat: true
        onTriggered: {
            root._done += 1
            if (root._done >= root._steps) {
                stop()
                messagesManager.send_control_command(Math.round(root._target_tilt * 100),
                                                     Math.round(root._target_pan * 100), 0)
                return
            }
            var roll = Number(_data.at(_data_index._index_monitor_roll_angle))
            messagesManager.send_control_command(Math.round((root._origin_tilt + root._step_tilt * root._done) * 100),
                                                 Math.round((root._origin_pan + root._step_pan * root._done) * 100),
                                                 Math.round(roll * 100))
        }
    }
}
