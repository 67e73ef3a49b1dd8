import QtQuick 2.15
import "ModelCatalogue.js" as Catalogue
import "LiveValues.js" as Live

// The user interface's copy of the session's value buffer, the parameter
// names written back per slot, shared screen state and the command functions.
QtObject {
    id: root

    // The copy screens read; replaced (never edited in place by a refresh)
    // whenever the session's list changed.
    property var _databuffer: []
    property var _indexbuffer: []
    // Per-slot view of the same values: bind through at(i) so that a binding
    // re-evaluates only when its own slot changes.
    readonly property V_DataSlots _slots: V_DataSlots {}
    // What the slots hold, as a plain list, and the slot property names.
    property var _mirror: _initialMirror()
    readonly property var _keys: _initialKeys()
    function _initialMirror() { var m = []; for (var i = 0; i < 255; ++i) m.push(0); return m }
    function _initialKeys() { var k = []; for (var i = 0; i < 255; ++i) k.push("_v" + i); return k }

    readonly property int _bufferLenght: 200
    readonly property int _rc_channel_limit: 18
    readonly property int _rc_mode_store: 9
    readonly property string _seprate_sign: "---"

    // Remote-control input types (slot 141, parameter RADIO_TYPE).
    readonly property int _rc_sbus_fasst: 1
    readonly property int _rc_joystick: 2
    readonly property int _rc_pc: 3
    readonly property int _rc_spektrum_11bits: 4
    readonly property int _rc_spektrum_10bits: 5
    readonly property int _rc_ppm: 6
    readonly property int _rc_sync: 7
    readonly property int _rc_calib: 8
    readonly property int _rc_timelapse: 9
    readonly property int _rc_lb2_single: 10
    readonly property int _rc_lb2_normal: 11
    readonly property int _rc_sync2: 12
    readonly property int _rc_sbus_sfhss: 13
    readonly property int _rc_herelink: 14
    readonly property int _rc_mavlink: 15
    readonly property int _rc_airpeak: 16
    readonly property int _rc_entire_airpeak: 17

    // Parameter written back by the control bound to each slot ("" for none),
    // from the backend's parameter catalogue.
    readonly property var _pID: typeof parameterCatalogue !== "undefined"
                                ? parameterCatalogue.namesBySlot(_bufferLenght) : []

    // An editor's limits from the catalogue where it records them, else the
    // screen's own.
    function editorLimits(slot, fallbackMin, fallbackMax) {
        var e = typeof parameterCatalogue !== "undefined" ? parameterCatalogue.editor(slot) : null
        if (e && e.defined)
            return { min: e.min, max: e.max }
        return { min: fallbackMin, max: fallbackMax }
    }

    // A gimbal is connected: its live values are shown, else they read as no value.
    property bool _live: false
    on_LiveChanged: if (!_live) refresh(_databuffer)

    property bool _is_debug: typeof qt_debug !== "undefined" ? qt_debug : false
    readonly property string _sysModel: String(at(140))
    readonly property string _serialNumber: String(at(137))
    readonly property string _serialBaseMode: String(at(196))
    property bool _isMavlinkV1: true
    property var _profileList: []
    property int _selectedIndex: -1
    property var _port_list: []
    property int _selected_port_index: -1
    property bool _timelapse_running: false
    // The time-lapse curves as fractions of the drawing area, kept while the run lasts.
    property var _timelapse_stops: []
    property bool _is_found_device: false
    property string _device_id: ""
    property string _connect_port: ""
    property bool _is_reset_gimbal_upgrade: true
    property bool _is_upgrading: false
    property bool _showChartsFullScreen: false
    property int _gimbalMode: 0
    // Counts the refreshes that changed something: the one clock of the
    // screens' motion, so that nothing redraws while nothing changes.
    property int _refresh_count: 0
    property string _wifiName: ""

    // Control register for MAVLink version 1 gimbals.
    property int system_control_reg: 1
    readonly property int _lock_value: 1
    readonly property int _mode_lock: 1
    readonly property int _mode_follow: 2
    readonly property int _mode_mapping: 3

    on_Is_reset_gimbal_upgradeChanged: serialConnection.set_is_reset_gimbal_upgrade(_is_reset_gimbal_upgrade)

    // After every refresh, with the number of slots that changed.
    signal refreshed(int changed)

    function at(i) { return _slots[_keys[i]] }

    // Immediate local feedback; the next refresh brings the session's value back
    // unless the session holds the same.
    function setLocal(i, value) {
        if (i < 0 || i >= 255)
            return
        if (i < _databuffer.length)
            _databuffer[i] = value
        _mirror[i] = value
        _slots[_keys[i]] = value
    }

    function createNullBuffer() {
        var b = []
        for (var i = 0; i < _bufferLenght; ++i) {
            b.push(0)
            _mirror[i] = 0
            _slots[_keys[i]] = 0
        }
        _databuffer = b
        var flags = []
        for (var j = 0; j < _bufferLenght; ++j)
            flags.push(j !== 56 && j !== 171)
        _indexbuffer = flags
    }

    // Takes a fresh copy of the session's list; only slots whose value changed
    // notify their bindings. Returns the number of changed slots.
    function refresh(list) {
        if (!list)
            return 0
        list = Live.shown(list, _live)
        var slots = _slots
        var mirror = _mirror
        var keys = _keys
        var changed = 0
        var n = Math.min(list.length, 255)
        for (var i = 0; i < n; ++i) {
            var v = list[i]
            if (mirror[i] !== v) {
                mirror[i] = v
                slots[keys[i]] = v
                ++changed
            }
        }
        if (changed > 0 || _databuffer.length !== list.length)
            _databuffer = list
        if (changed > 0)
            _refresh_count += 1
        refreshed(changed)
        return changed
    }

    // Bits of the control register: they differ between the protocol versions.
    function _motorsBit() { return 1 }
    function _followBit() { return _isMavlinkV1 ? 4 : 2 }
    function _autoTuneBit() { return _isMavlinkV1 ? 8 : 1 }

    function update_system_control_reg() {
        if (_isMavlinkV1) {
            if (gimbalSession.get_motor_status())
                system_control_reg |= _motorsBit()
            else
                system_control_reg &= ~_motorsBit()
            if (gimbalSession.get_mode_status())
                system_control_reg &= ~_followBit()
            else
                system_control_reg |= _followBit()
        } else {
            if (gimbalSession.get_mode_status())
                system_control_reg &= _lock_value
            else
                system_control_reg |= _followBit()
        }
    }

    function motor_ctrl(on) {
        if (_isMavlinkV1) {
            if (on)
                system_control_reg |= _motorsBit()
            else
                system_control_reg &= ~_motorsBit()
            gimbalSession.systemMode(system_control_reg)
        } else {
            gimbalSession.motorPowerEnable(on ? 1 : 0)
        }
    }

    function follow_lock_ctrl(mode) {
        if (_isMavlinkV1) {
            if (mode === _mode_lock)
                system_control_reg &= ~_followBit()
            else if (mode === _mode_follow)
                system_control_reg |= _followBit()
            gimbalSession.systemMode(system_control_reg)
        } else if (mode === _mode_lock || mode === _mode_follow || mode === _mode_mapping) {
            gimbalSession.systemMode(mode)
        }
    }

    function updateAutoTo_systemRegister(run) {
        if (run)
            system_control_reg |= _autoTuneBit()
        else
            system_control_reg &= ~_autoTuneBit()
    }

    function autoTune_ctrl(run) {
        if (_isMavlinkV1) {
            updateAutoTo_systemRegister(run)
            gimbalSession.systemMode(system_control_reg)
        } else {
            gimbalSession.runAutoTune(run)
        }
    }

    function toHex(value) { return Catalogue.toHex(value) }
    function converStr_Int(text) { return Catalogue.converStr_Int(text) }

    property Connections _sessionLink: Connections {
        target: typeof gimbalSession !== "undefined" ? gimbalSession : null
        function onIsMavlinkV1ProtocolChanged(v1) { root._isMavlinkV1 = v1 }
    }
    property Connections _profileLink: Connections {
        target: typeof profileManager !== "undefined" ? profileManager : null
        function onProfileListLoaded(profiles) { root._profileList = profiles }
    }
}
