import QtQuick 2.15

// Restarts the controller on the serial port after its port baud rate changed.
V_Dialog_Reboot {
    id: root
    property string _port_name: ""
    property var _baud_rate: 0
    _steps: ["reboot_baudrate", "reboot_baudrate_wait", "reconnect_comport"]
    _done_text: "Change baudrate is Done !"
    states: [State { name: "reboot_baudrate" }, State { name: "reboot_baudrate_wait" },
             State { name: "reconnect_comport" }, State { name: "done" }, State { name: "failed" }]

    function _show(title, content, height, width, type, portName, baudRate) {
        _port_name = portName === undefined ? "" : portName
        _baud_rate = baudRate === undefined ? 0 : baudRate
        _begin(title, content, height, width, type)
    }
    onRebootRequested: serialConnection.reset_after_upgrade()
}
