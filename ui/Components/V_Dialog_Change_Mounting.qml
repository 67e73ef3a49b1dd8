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
    // Success needs the gimbal back under the chosen component: a heartbeat
    // from it after the reboot's silence.
    property bool _silence_seen: false
    property int _silence_ms: 1500
    _wait_confirm: true
    _failed_text: "System reboot failed !\n No heartbeat from component " + _compid + ". Check the component id and try again ..."
    onRebootRequested: {
        _silence_seen = false
        silence.restart()
        messagesManager.sendRebootGimbal()
    }
    Timer { id: silence; interval: root._silence_ms; onTriggered: root._silence_seen = true }
    Connections {
        target: messagesManager
        function onHeartbeatComponent(componentId) {
            if (root.state !== root._steps[1] && root.state !== root._steps[2])
                return
            if (root._silence_seen && componentId === Number(root._compid))
                root.confirm()
            else if (!root._silence_seen)
                silence.restart()
        }
    }
}
