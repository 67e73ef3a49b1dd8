import QtQuick 2.15

// Saves the remote-control mode before time-lapse or record control takes
// over the gimbal, and puts it back afterwards. The record is written when a
// page switches the gimbal to time-lapse input, and checked after the first
// complete parameter load of every connection, so a gimbal left in time-lapse
// input by a crash or a lost link gets its own input back.
QtObject {
    id: root
    property var _motor_mode: false
    property var _rc_mode: undefined
    property var _rc_tilt_mode: false
    property var _rc_pan_mode: false
    // The stored record was looked at in this connection.
    property bool _record_checked: false

    function _connected() { return !!messagesManager && messagesManager.isSystemConnected === true }

    function _store(changed) {
        serialConnection.save_rc_params([changed, _motor_mode, _rc_mode, _rc_pan_mode, _rc_tilt_mode])
    }

    function save_rc_mode_4_timelapse_record() {
        if (!_connected())
            return
        var rc = _data.at(_data_index._index_rc_type)
        var mode = _data.at(_data_index._index_dashboard_mode)
        // Time-lapse input (or none known yet, as just after a restore's
        // write) is never the gimbal's own input to come back to.
        if (Number(rc) === _data._rc_timelapse || Number(rc) === -256)
            return
        if (_rc_mode === rc && _motor_mode === mode)
            return
        _rc_mode = rc
        _rc_tilt_mode = _data.at(_data_index._index_sbus_tilt_mode)
        _rc_pan_mode = _data.at(_data_index._index_sbus_pan_mode)
        _motor_mode = mode
        _store(true)
    }

    // Keeps the gimbal's own input and mode before the switch, and marks the
    // record as to be restored. Already in time-lapse input (a run left it so),
    // the kept values stay what they were.
    function _keep_for_switch() {
        var rc = Number(_data.at(_data_index._index_rc_type))
        if (rc === _data._rc_timelapse || rc === -256 || isNaN(rc)) {
            if (_rc_mode !== undefined)
                _store(true)
            return
        }
        _rc_mode = rc
        _rc_tilt_mode = _data.at(_data_index._index_sbus_tilt_mode)
        _rc_pan_mode = _data.at(_data_index._index_sbus_pan_mode)
        var mode = Number(_data.at(_data_index._index_dashboard_mode))
        _motor_mode = (mode >= 1 && mode <= 3) ? mode : _data._mode_lock
        _store(true)
    }

    function change_to_timelapse_mode() {
        if (!_connected())
            return
        _keep_for_switch()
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
        // Put back: nothing is left for the next connection to do.
        _store(false)
    }

    // A record from load_rc_params: changed, motor mode, RC mode, pan mode, tilt mode.
    function set_rc_data(list) {
        _motor_mode = Number(list[1])
        _rc_mode = Number(list[2])
        _rc_pan_mode = Number(list[3])
        _rc_tilt_mode = Number(list[4])
    }

    // After the parameters of a connection are all in: a record still marked
    // as changed is put back now.
    function check_stored_record() {
        if (_record_checked || !_connected())
            return
        _record_checked = true
        var record = serialConnection.load_rc_params()
        if (!record || String(record[0]) !== "true")
            return
        var rc = Number(record[2])
        if (isNaN(rc) || rc === _data._rc_timelapse)
            return
        set_rc_data(record)
        restore_rc_mode()
    }

    property Connections _session: Connections {
        target: messagesManager
        ignoreUnknownSignals: true
        function onIsSystemConnectedChanged() {
            if (!root._connected())
                root._record_checked = false
        }
        function onParamsReadyToSetChanged(ready) {
            if (ready)
                root.check_stored_record()
        }
    }
}
