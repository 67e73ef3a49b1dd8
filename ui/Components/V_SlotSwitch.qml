import QtQuick 2.15

// A V_Switch that follows a value-buffer slot: left position while the slot
// holds _left_value. The user's flips stay until the gimbal reports again.
V_Switch {
    id: root
    property int _slot: -1
    property var _left_value: 1
    // Bits of the slot that count (RADIO_TYPE carries a flag in bit 8); -1 all.
    property int _mask: -1
    readonly property var _slot_value: _slot >= 0 ? _data.at(_slot) : undefined
    function _follow() {
        if (_slot >= 0 && _slot_value !== undefined && Number(_slot_value) !== -256)
            _status = (_mask < 0 ? Number(_slot_value) : (Math.floor(Number(_slot_value)) & _mask)) === Number(_left_value)
    }
    on_Slot_valueChanged: _follow()
    Component.onCompleted: _follow()
}
