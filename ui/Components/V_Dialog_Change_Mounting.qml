import QtQuick 2.15

// Restarts the controller after its component id or mounting changed.
V_Dialog_Reboot {
    id: root
    property var _compid: 0
    _steps: ["reboot_compid", "reboot_compid_process", "reconnect_compid"]
    _done_text: "System reboot success !"
    states: [State { name: "reboot_compid" }, State { name: "reboot_compid_process" },
             State { name: "reconnect_compid" }, State { name: "done" }, State { name: "failed" }]

    function _show(title, content, height, width, type, compid) {
        _compid = compid === undefined ? 0 : compid
        _begin(title, content, height, width, type)
    }
    // Back only once the gimbal answers under the component it was given.
    _heartbeat_component: Number(_compid) > 0 ? Number(_compid) : -1
    _failed_text: _heartbeat_component > 0
                  ? "System reboot failed !\n No heartbeat from component " + _heartbeat_component + ". Check the component id and try again ..."
                  : "The gimbal did not answer after the restart. Check its cable and power, then reconnect."
    onRebootRequested: gimbalSession.sendRebootGimbal()
}
