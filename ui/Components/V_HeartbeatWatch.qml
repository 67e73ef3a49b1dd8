import QtQuick 2.15

// Waits, for a bounded time, for the gimbal's next heartbeat: after a restart
// the gimbal is only known to be back once it has sent one.
Item {
    id: root
    property int timeout: 20000
    // When set, only a heartbeat from this component counts.
    property int componentId: -1
    readonly property bool waiting: timer.running
    signal arrived()
    signal missed()

    function start() { timer.restart() }
    function stop() { timer.stop() }

    Timer { id: timer; interval: root.timeout; onTriggered: root.missed() }
    Connections {
        target: gimbalSession
        function onHeartbeatChanged(status) {
            if (status && timer.running && root.componentId < 0) {
                timer.stop()
                root.arrived()
            }
        }
        function onHeartbeatComponent(componentId) {
            if (timer.running && root.componentId >= 0 && componentId === root.componentId) {
                timer.stop()
                root.arrived()
            }
        }
    }
}
