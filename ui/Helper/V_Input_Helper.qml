import QtQuick 2.15

// Saves the remote-control mode before time-lapse or record control takes
// over the gimbal, and puts it back afterwards.
QtObject {
    property var _motor_mode: false
    property var _rc_mode: undefined
    property var _rc_tilt_mode: false
    property var _rc_pan_mode: false

    function _connected() { return messagesManager.isSystemConnected }

    function save_rc_mode_4_timelapse_record() {
        if (!_connected())
            return
        var rc = _data.at(_data_index._index_rc_type)
        var mode = _data.at(_data_index._index_dashboard_mode)
        if (_rc_mode === rc && _motor_mode === mode)
            return
        _rc_mode = rc
        _rc_tilt_mode = _data.at(_data_index._index_sbus_tilt_mode)
        _rc_pan_mode = _data.at(_data_index._index_sbus_pan_mode)
        _motor_mode = mode
        serialConnection.save_rc_params([true, _motor_mode, _rc_mode, _rc_pan_mode, _rc_tilt_mode])
    }

    function change_to_timelapse_mode() {
        if (!_connected())
            return
        messagesManager.sendDataToBoard(_data._pID[138], _data._rc_timelapse)
        _data.follow_lock_ctrl(_data._mode_lock)
        messagesManager.requestAllParams()
        _speed_control.go_to(0, 0)
    }

    function restore_rc_mode() {
        if (!_connected() || _rc_mode === undefined)
            return
        messagesManager.sendDataToBoard(_data._pID[138], Number(_rc_mode))
        _data.follow_lock_ctrl(Number(_motor_mode))
        messagesManager.requestAllParams()
    }

    // A record from load_rc_params: changed, motor mode, RC mode, pan mode, tilt mode.
    function set_rc_data(list) {
        _motor_mode = Number(list[1])
        _rc_mode = Number(list[2])
        _rc_pan_mode = Number(list[3])
        _rc_tilt_mode = Number(list[4])
    }
}
