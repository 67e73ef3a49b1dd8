import QtQuick 2.15
import Ostra 1.0

// A two-position switch bound to a parameter of the gimbal by name: the left
// position while the gimbal holds `_left_value`, and a flip writes the value
// of the new position. Read only (and dimmed) while the value is unknown.
V_Switch {
    id: root
    property string name: ""
    readonly property var param: name !== "" ? Gimbal.param(name) : null
    property var _left_value: 1
    property var _right_value: 0
    readonly property bool busy: param !== null && param.writing

    enabled: param !== null && param.editable
    function _follow() {
        if (param && param.known)
            _status = Number(param.value) === Number(_left_value)
    }
    on_Usr_switched: function (status) {
        if (param)
            param.write(status ? _left_value : _right_value)
    }
    Connections {
        target: root.param
        function onValueChanged() { root._follow() }
        function onStateChanged() { root._follow() }
    }
    onParamChanged: _follow()
    Component.onCompleted: _follow()
}
