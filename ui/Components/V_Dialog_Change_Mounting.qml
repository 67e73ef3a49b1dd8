import QtQuick 2.15

// Restarts the controller after its component id or mounting changed.
V_Dialog_Reboot {
    id: root
    property var _compid: 0
    _steps: ["reboot_compid", "reboot_compid_process", "reconnect_compid"]
    _done_text: "System reboot succes !"
    states: [State { name: "reboot_compid" }, State { name: "reboot_compid_process" },
             State { name: "reconnect_compid" }, State { name: "done" }, State { name: "failed" }]

    function _show(title, content, height, width, type, compid) {
        _compid = compid === undefined ? 0 : compid
        _begin(title, content, height, width, type)
    }
    onRebootRequested: messagesManager.sendRebootGimbal()
}
