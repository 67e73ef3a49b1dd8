import QtQuick 2.15

// Waits, for a bounded time, for the gimbal's next heartbeat: after a restart
// the gimbal is only known to be back once it has sent one.
Item {
    id: root
    property int timeout: 20000
    readonly property bool waiting: timer.running
    signal arrived()
    signal missed()

    function start() { timer.restart() }
    function stop() { timer.stop() }

    Timer { id: timer; interval: root.timeout; onTriggered: root.missed() }
    Connections {
        target: messagesManager
        function onHeartbeatChanged(status) {
            if (status && timer.running) {
                timer.stop()
                root.arrived()
            }
        }
    }
}
