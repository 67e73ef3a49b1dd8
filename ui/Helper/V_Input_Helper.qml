import QtQuick 2.15
import Ostra 1.0

// The screens' side of the remote-control input restore: time-lapse and
// record control switch the gimbal to the time-lapse input and put its own
// input and mode back afterwards. Which gimbal the record belongs to and
// whether it may be written is decided by the session's input restore.
QtObject {
    id: root

    function _connected() { return !!gimbalSession && gimbalSession.isSystemConnected === true }

    function change_to_timelapse_mode() {
        if (!_connected())
            return
        gimbalSession.inputRestore.switchToTemporaryInput(Gimbal.mode.mode)
        gimbalSession.setGimbalMode(1) // locked while the input is borrowed
        gimbalSession.requestAllParams()
        _speed_control.go_to(0, 0)
    }

    function restore_rc_mode() {
        if (_connected())
            gimbalSession.inputRestore.restoreNow()
    }

    property Connections _restore: Connections {
        target: gimbalSession.inputRestore
        function onRestoreMode(mode) {
            gimbalSession.setGimbalMode(mode)
            gimbalSession.requestAllParams()
        }
    }
}
