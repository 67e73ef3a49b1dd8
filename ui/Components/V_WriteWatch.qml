import QtQuick 2.15

// Judges one checked write by the session's confirmation: finished(true) when
// the gimbal holds the value, finished(false) when no confirmation came
// within the bound.
Item {
    id: root
    property string _pid: ""
    property int _bound_ms: 4000
    readonly property bool running: bound.running
    signal finished(bool ok)

    function watch(pid) {
        _pid = pid
        bound.interval = _bound_ms
        bound.restart()
    }

    Timer {
        id: bound
        onTriggered: root.finished(false)
    }
    Connections {
        target: messagesManager
        function onWriteParamStatusChanged(status, name) {
            if (bound.running && status && name === root._pid) {
                bound.stop()
                root.finished(true)
            }
        }
    }
}
