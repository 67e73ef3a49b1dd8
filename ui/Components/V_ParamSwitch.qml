import QtQuick 2.15
import Ostra 1.0

// A two-position switch bound to a parameter of the gimbal by name: the left
// position while the gimbal holds `_left_value`, and a flip writes the value
// of the new position. With `part` set it follows one named part of a
// bit-field parameter instead, and a flip writes only that part. Read only
// (and dimmed) while the value is unknown.
V_Switch {
    id: root
    property string name: ""
    property string part: ""
    readonly property var param: name !== "" ? Gimbal.param(name) : null
    property var _left_value: 1
    property var _right_value: 0
    readonly property bool busy: param !== null && param.writing

    enabled: param !== null && param.editable
    function _follow() {
        if (!param || !param.known)
            return
        var v = part !== "" ? param.part(part) : param.value
        _status = Number(v) === Number(_left_value)
    }
    on_Usr_switched: function (status) {
        if (!param)
            return
        var v = status ? _left_value : _right_value
        // A write that cannot be sent leaves the switch where the gimbal is.
        if (!(part !== "" ? param.writePart(part, v) : param.write(v)))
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
