import QtQuick 2.15
import Ostra 1.0
import "SmoothMove.js" as Move

// Moves the gimbal to a tilt/pan target in one-degree steps, one every 10 ms,
// starting with the point it is at. Set-points are sent in degrees.
Item {
    id: root
    property var _points: []
    property int _next: 0
    readonly property bool running: stepTimer.running

    function go_to(tilt, pan) {
        _points = Move.points(Gimbal.attitude.known ? Gimbal.attitude.tilt : undefined,
                              Gimbal.attitude.known ? Gimbal.attitude.pan : undefined, tilt, pan)
        _next = 0
        _send()
        stepTimer.restart()
    }

    // Ends a move on the way, e.g. when the user drags the target elsewhere.
    function stop() {
        stepTimer.stop()
        _points = []
        _next = 0
    }

    function _send() {
        if (_next >= _points.length)
            return
        var p = _points[_next]
        var last = _next === _points.length - 1
        // The roll set-point follows the gimbal's own roll on the way, 0 at the end.
        var roll = last || !Gimbal.attitude.known ? 0 : Gimbal.attitude.roll
        gimbalSession.send_control_command(Move.setpoint(p.tilt), Move.setpoint(p.pan), Move.setpoint(roll))
        _next += 1
        if (_next >= _points.length)
            stepTimer.stop()
    }

    Timer {
        id: stepTimer
        interval: 10
        repeat: true
        onTriggered: root._send()
    }
}
