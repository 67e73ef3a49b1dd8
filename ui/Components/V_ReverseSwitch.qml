import QtQuick 2.15
import "../Helper/ControlsRules.js" as Rules

// REVERSE / NORMAL for one axis: flips only its own JOY_AXIS bit of the value
// the gimbal holds, so the other switches in JOY_AXIS keep their state.
V_Switch {
    id: root
    property int _slot: 124
    // The receiver screens write only after a type change was agreed to.
    property bool _needs_change_flag: true
    readonly property var _joy: _data.at(_data_index._index_remote_reverse_mode)
    _leftContent: "REVERSE"
    _rightContent: "NORMAL"
    _status: Rules.reverseOn(_joy, _slot)
    pID: _slot < _data._pID.length ? _data._pID[_slot] : ""
    on_JoyChanged: _status = Rules.reverseOn(_joy, _slot)
    on_SlotChanged: _status = Rules.reverseOn(_joy, _slot)
    on_Usr_switched: function (status) {
        var v = Rules.reverseWrite(_joy, _slot, status)
        if (v < 0 || !messagesManager.isSystemConnected || (_needs_change_flag && !messagesManager.rc_type_change_get())) {
            _status = Rules.reverseOn(_joy, _slot)
            return
        }
        messagesManager.sendDataToBoard(pID, v)
        // The next flip, of this or another axis, starts from what was just
        // sent rather than from a value the read-back has not replaced yet.
        messagesManager.setValue_buffer(v, _data_index._index_remote_reverse_mode)
        _data.setLocal(_data_index._index_remote_reverse_mode, v)
        _request_signal = true
    }
}
