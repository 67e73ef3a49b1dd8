import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper"
import "qrc:/Components"

// The dialogs' state machines, against recorders standing in for the
// session, the serial link, the profile store and the main window.
Item {
    id: stage
    width: 1000
    height: 750

    TestCase {
        id: test
        name: "Dialogs"
        when: windowShown

        V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }

        property var calls: []
        QtObject {
            id: gimbalSession
            property bool enableMotorStatus: true
            signal isSystemConnectedChanged(bool connected)
            signal heartbeatChanged(bool status)
            signal heartbeatComponent(int componentId)
            function requestHeartbeatStream() { test.calls.push("requestHeartbeatStream") }
            function setIsSystemConnected(v) { test.calls.push("setIsSystemConnected(" + v + ")") }
            function initDataStreamRequest() { test.calls.push("initDataStreamRequest") }
            function sendRebootGimbal() { test.calls.push("sendRebootGimbal") }
            function rc_type_change_set(v) { test.calls.push("rc_type_change_set(" + v + ")") }
            function triggerMotorStatus(v) { test.calls.push("triggerMotorStatus(" + v + ")") }
        }
        QtObject {
            id: serialConnection
            signal auto_connect_failed()
            function reset_after_upgrade() { test.calls.push("reset_after_upgrade") }
            function closeSerialPort() { test.calls.push("closeSerialPort") }
        }
        QtObject {
            id: profileManager
            function removeProfile(name) { test.calls.push("removeProfile(" + name + ")") }
        }
        QtObject {
            id: mainWindow
            property int open: 0
            property bool is_show_main: false
            function dialogOpened() { open++ }
            function dialogClosed() { open-- }
        }
        QtObject {
            id: mainDashboard
            function active_connect_page() { test.calls.push("active_connect_page") }
        }
        QtObject {
            id: devSelectLoader
            property var item: QtObject { function search_again() { test.calls.push("search_again") } }
        }

        Component { id: reconnect; V_Dialog_ReConnect {} }
        Component { id: baudRate; V_Dialog_Change_BaudRate { _step_interval: 20; _heartbeat_wait_ms: 300 } }
        Component { id: mounting; V_Dialog_Change_Mounting { _step_interval: 20; _heartbeat_wait_ms: 300 } }
        Component { id: confirm; V_Dialog_Confirm {} }
        Component { id: motorStatus; SystemStatusDialog {} }
        Component { id: buttonRow; Item { width: 600; height: 100; property alias row: r; V_DialogButtons { id: r } } }

        function init() {
            calls = []
            mainWindow.open = 0
            mainWindow.is_show_main = false
            gimbalSession.enableMotorStatus = true
        }

        // Buttons take clicks once the panel has scaled in.
        function press(d, label) {
            tryCompare(d.panel, "scale", 1, 10000)
            var b = findChild(d, "dialogButton_" + label)
            verify(b !== null, label)
            mouseClick(b)
        }

        function openReconnect() {
            var d = createTemporaryObject(reconnect, stage)
            d._set_state("checking")
            d._show("", "", 200, 300)
            compare(d._state, "checking")
            compare(d._title, "Searching device...")
            return d
        }

        function test_reconnect_first_failure_asks_to_reflash_data() {
            return [{ tag: "session reports not connected", serial: false },
                    { tag: "serial scan failed", serial: true }]
        }
        function test_reconnect_first_failure_asks_to_reflash(row) {
            var d = openReconnect()
            if (row.serial)
                serialConnection.auto_connect_failed()
            else
                gimbalSession.isSystemConnectedChanged(false)
            compare(d._state, "ask_4_upgrade")
            compare(d._title, "No device found.")
            verify(d._content.indexOf("re-flash firmware") > 0)
        }

        function test_reconnect_counts_failures_before_asking() {
            var d = openReconnect()
            d._checking_max_try = 1
            gimbalSession.isSystemConnectedChanged(false)
            compare(d._state, "check_failed")
            compare(d._content, "Please double check the connection.\nThen press SEARCH to try again.")
            press(d, "SEARCH")
            compare(calls, ["search_again"])
            compare(d._state, "checking")
            gimbalSession.isSystemConnectedChanged(false)
            compare(d._state, "ask_4_upgrade")
        }

        function test_reconnect_connection_closes() {
            var d = openReconnect()
            gimbalSession.isSystemConnectedChanged(true)
            verify(!d.isOpen)
            compare(d._state, "idle")
            compare(d._state_buf, "idle")
            // A closed dialog ignores later reports.
            gimbalSession.isSystemConnectedChanged(false)
            compare(d._state, "idle")
        }

        function test_reconnect_timeout_asks() {
            var d = createTemporaryObject(reconnect, stage, { _timeout_interval: 30 })
            d._set_state("checking")
            d._show("", "", 200, 300)
            tryCompare(d, "_state", "ask_4_upgrade", 10000)
        }

        function test_reconnect_ok_opens_the_connection_page() {
            var d = openReconnect()
            gimbalSession.isSystemConnectedChanged(false)
            press(d, "OK")
            verify(mainWindow.is_show_main)
            compare(calls, ["active_connect_page", "closeSerialPort"])
            verify(!d.isOpen)
        }

        function test_reboot_dialogs_data() {
            return [{ tag: "baud rate", component: baudRate, reboot: "reset_after_upgrade", done: "Change baudrate is Done !",
                      states: ["reboot_baudrate", "reboot_baudrate_wait", "reconnect_comport", "done"] },
                    { tag: "mounting", component: mounting, reboot: "sendRebootGimbal", done: "System reboot success !",
                      states: ["reboot_compid", "reboot_compid_process", "reconnect_compid", "done"] }]
        }
        function test_reboot_dialogs(row) {
            var d = createTemporaryObject(row.component, stage)
            var seen = []
            d.stateChanged.connect(function () { if (d.state !== "") seen.push(d.state) })
            d._show("BAUD", "Restart the gimbal?", 200, 300, "type", "pts/1", 115200)
            compare(d.state, row.states[0])
            compare(mainWindow.open, 1, "the dashboard is disabled")
            press(d, "OK")
            compare(d._step_text, "Waiting for the system to reboot ...")
            verify(!findChild(d, "dialogButton_OK").enabled)
            // Reconnected only once the gimbal's heartbeat is back.
            tryCompare(d, "state", row.states[2], 10000)
            compare(calls, [row.reboot, "requestHeartbeatStream"])
            verify(d._step_text !== row.done)
            gimbalSession.heartbeatChanged(true)
            compare(d.state, "done")
            compare(seen, row.states)
            compare(calls, [row.reboot, "requestHeartbeatStream",
                            "setIsSystemConnected(false)", "setIsSystemConnected(true)", "initDataStreamRequest"])
            compare(d._step_text, row.done)
            verify(findChild(d, "dialogButton_ACCEPT").enabled)
            press(d, "ACCEPT")
            verify(!d.isOpen)
            compare(mainWindow.open, 0, "closing re-enables the dashboard")
        }

        function test_reboot_without_heartbeat_fails_data() { return test_reboot_dialogs_data() }
        function test_reboot_without_heartbeat_fails(row) {
            var d = createTemporaryObject(row.component, stage)
            d._show("BAUD", "Restart the gimbal?", 200, 300, "type", "pts/1", 115200)
            press(d, "OK")
            // A heartbeat lost on the way down does not count.
            gimbalSession.heartbeatChanged(false)
            tryCompare(d, "state", "failed", 10000)
            verify(d._step_text.indexOf("did not answer") >= 0)
            compare(calls, [row.reboot, "requestHeartbeatStream"], "nothing is declared connected")
            verify(findChild(d, "dialogButton_CANCEL").enabled)
            verify(!findChild(d, "dialogButton_ACCEPT"))
            press(d, "CANCEL")
            verify(!d.isOpen)
            compare(mainWindow.open, 0)
        }

        // Given a component id, the mounting restart is back only when that
        // component's heartbeat arrives after the reboot.
        function test_mounting_needs_the_new_component_data() {
            return [{ tag: "heartbeat from another component", beats: [154], state: "failed" },
                    { tag: "any heartbeat is not enough", beats: [], any: true, state: "failed" },
                    { tag: "no heartbeat", beats: [], state: "failed" },
                    { tag: "the chosen component", beats: [154, 171], state: "done" }]
        }
        function test_mounting_needs_the_new_component(row) {
            var d = createTemporaryObject(mounting, stage, { _step_interval: 50 })
            d._show("MOUNT", "Restart the gimbal?", 200, 300, "type", 171)
            press(d, "OK")
            gimbalSession.heartbeatComponent(171) // before the reboot: does not count
            tryCompare(d, "state", "reconnect_compid", 2000)
            if (row.any)
                gimbalSession.heartbeatChanged(true)
            for (var i = 0; i < row.beats.length; ++i)
                gimbalSession.heartbeatComponent(row.beats[i])
            tryCompare(d, "state", row.state, 2000)
            if (row.state === "failed") {
                verify(d._step_text.indexOf("No heartbeat from component 171") >= 0)
                verify(!findChild(d, "dialogButton_ACCEPT"))
            } else {
                compare(d._step_text, "System reboot success !")
            }
        }

        function test_reboot_cancel_does_nothing() {
            var d = createTemporaryObject(baudRate, stage)
            d._show("BAUD", "Restart the gimbal?", 200, 300, "type", "pts/1", 115200)
            press(d, "CANCEL")
            verify(!d.isOpen)
            verify(!findChild(d, "stepTimer").running, "no later step is due")
            compare(calls, [])
        }

        // Whatever order a dialog names its buttons in, leaving stays on the left.
        function test_button_order_data() {
            return [{ tag: "ok then cancel", labels: ["OK", "CANCEL"], shown: ["CANCEL", "OK"] },
                    { tag: "cancel then ok", labels: ["CANCEL", "OK"], shown: ["CANCEL", "OK"] },
                    { tag: "yes and no", labels: ["YES", "NO"], shown: ["NO", "YES"] },
                    { tag: "write and cancel", labels: ["WRITE PARAM", "CANCEL"], shown: ["CANCEL", "WRITE PARAM"] },
                    { tag: "exit after two actions", labels: ["UPDATE", "LOAD PROFILE", "EXIT"],
                      shown: ["EXIT", "UPDATE", "LOAD PROFILE"] },
                    { tag: "one button", labels: ["ACCEPT"], shown: ["ACCEPT"] }]
        }
        function test_button_order(row) {
            var holder = createTemporaryObject(buttonRow, stage)
            holder.row.labels = row.labels
            holder.row.forceLayout()
            var xs = row.shown.map(function (l) {
                var b = findChild(holder, "dialogButton_" + l)
                verify(b, l)
                return b.mapToItem(holder, 0, 0).x
            })
            for (var i = 1; i < xs.length; ++i)
                verify(xs[i - 1] < xs[i], row.shown[i - 1] + " left of " + row.shown[i])
        }

        function test_confirm_profile_removal_data() {
            return [{ tag: "yes removes", button: "YES", type: "profile_remove", calls: ["removeProfile(hills)"] },
                    { tag: "no keeps", button: "NO", type: "profile_remove", calls: [] },
                    { tag: "yes on another question", button: "YES", type: "imu_reset", calls: [] }]
        }
        function test_confirm_profile_removal(row) {
            var d = createTemporaryObject(confirm, stage)
            d._show_profile("REMOVE", "Remove hills?", 200, 300, row.type, "hills")
            press(d, row.button)
            compare(calls, row.calls)
            verify(!d.isOpen)
            compare(mainWindow.open, 0)
        }

        function test_motor_status_follows_the_session() {
            var d = createTemporaryObject(motorStatus, stage)
            gimbalSession.enableMotorStatus = false
            d.open()
            verify(!d.isOpen, "refused while the session hides the motor status")
            gimbalSession.enableMotorStatus = true
            d.open()
            verify(d.isOpen)
            gimbalSession.enableMotorStatus = false
            verify(!d.isOpen)
            gimbalSession.enableMotorStatus = true
            d.open()
            press(d, "CLOSE")
            compare(calls, ["triggerMotorStatus(false)"])
            verify(!d.isOpen)
        }
    }
}
