import QtQuick 2.15
import Ostra 1.0

// A two-position switch bound to a parameter of the gimbal by name (or to one
// named part of a bit field): the left position while the gimbal holds
// `_left_value`, and a flip writes the value of the new position. Read only
// (and dimmed) while the value is unknown; while a write is on its way it
// keeps the position the user chose.
V_Switch {
    id: root
    property string name: ""
    // A named part of a bit field (JOY_AXIS "tiltReverse", RADIO_TYPE "inputType").
    property string part: ""
    readonly property var param: name !== "" ? Gimbal.param(name) : null
    property var _left_value: 1
    property var _right_value: 0
    // Asked at each flip: false keeps the gimbal's value (the switch goes back).
    property var writeAllowed: function () { return true }
    readonly property bool busy: param !== null && param.writing

    enabled: param !== null && param.editable
    function _held() {
        if (!param || !param.known)
            return undefined
        return part !== "" ? param.part(part) : param.value
    }
    function _follow() {
        var v = _held()
        if (v !== undefined && !(param.writing))
            _status = Number(v) === Number(_left_value)
    }
    on_Usr_switched: function (status) {
        var v = status ? _left_value : _right_value
        var sent = false
        if (param && writeAllowed())
            sent = part !== "" ? param.writePart(part, v) : param.write(v)
        if (!sent)
            _status = !status
        _follow()
    }
    Connections {
        target: root.param
        function onValueChanged() { root._follow() }
        function onStateChanged() { root._follow() }
    }
    onParamChanged: _follow()
    onPartChanged: _follow()
    Component.onCompleted: _follow()
}
