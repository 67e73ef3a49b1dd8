import QtQuick 2.15

// Judges one write of a gimbal parameter by its own confirmation:
// finished(true) once the gimbal holds the value written, finished(false)
// when the gimbal refused it or the write failed (or, as a last bound, no
// answer came at all).
Item {
    id: root
    property var _param: null
    property var _value: undefined
    property int _bound_ms: 8000
    readonly property bool running: bound.running
    signal finished(bool ok)

    // Starts watching; call right after param.write(value) returned true.
    function watch(param, value) {
        _param = param
        _value = value
        bound.interval = _bound_ms
        bound.restart()
        _judge()
    }

    function _judge() {
        if (!bound.running || !_param || _param.writing)
            return
        bound.stop()
        root.finished(_param.known && Number(_param.value) === Number(_value))
    }

    Timer {
        id: bound
        onTriggered: root.finished(false)
    }
    Connections {
        target: root._param
        function onStateChanged() { root._judge() }
        function onValueChanged() { root._judge() }
    }
}
