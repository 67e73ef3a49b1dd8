import QtQuick 2.15

// REVERSE / NORMAL for one axis: flips only its own JOY_AXIS part of the
// value the gimbal holds, so the other switches in JOY_AXIS keep their state.
V_ParamSwitch {
    // "tiltReverse", "rollReverse" or "panReverse".
    property string _axisPart: "tiltReverse"
    name: "JOY_AXIS"
    part: _axisPart
    _leftContent: "REVERSE"
    _rightContent: "NORMAL"
    _left_value: true
    _right_value: false
}
