import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper"
import "qrc:/Components"
import "qrc:/Screen/General"

// The connection page's states, against recorders standing in for the links
// and the session.
Item {
    id: stage
    width: 1000
    height: 750

    TestCase {
        id: test
        name: "ConnectPage"
        when: windowShown

        V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
        V_Input_Helper { id: inputHelper }

        property var calls: []
        function record(text) { calls.push(text) }
        QtObject {
            id: gimbalSession
            property bool isSystemConnected: false
            property string comportName: ""
            function resetDebugValue() { test.record("resetDebugValue") }
            function requestSendHeartbeat(v) { test.record("requestSendHeartbeat(" + v + ")") }
            function getComportConnect(p) { comportName = p; test.record("getComportConnect(" + p + ")") }
            function send_unique_device_id_request() { test.record("send_unique_device_id_request") }
        }
        QtObject {
            id: serialConnection
            signal updatePortname(var ports)
            function update_portname() { updatePortname(["ttyUSB0", "pts/3"]) }
            function set_portname(p) { test.record("set_portname(" + p + ")") }
            function openSerialPort(reset) { test.record("openSerialPort(" + reset + ")") }
            function change_parity_4_normal() { test.record("change_parity_4_normal") }
            function closeSerialPort() { test.record("closeSerialPort") }
        }
        QtObject {
            id: reconnectPolicy
            function connectSerial(p, reset) { test.record("connectSerial(" + p + "," + reset + ")") }
            function disconnectSerial() { test.record("disconnectSerial") }
        }
        QtObject {
            id: socketConnection
            signal sigGetIpAddress(string ip, string port)
            function getIpAddress() { sigGetIpAddress("192.168.1.9", "14550"); return "192.168.1.9" }
            function tryConnect(v) { test.record("tryConnect(" + v + ")") }
            function tryUDP_Connect(ip, port) { test.record("tryUDP_Connect(" + ip + "," + port + ")") }
            function disconnect() { test.record("disconnect") }
            function setIP(ip, port) { test.record("setIP(" + ip + "," + port + ")") }
        }
        QtObject {
            id: mainWindow
            property bool _connect_busy: false
        }
        QtObject { id: updateFirmware; function write_flag_erease(v) {} }

        Component { id: page; Screen_Connect { width: 600; height: 400 } }

        function init() {
            calls = []
            gimbalSession.isSystemConnected = false
            gimbalSession.comportName = ""
            gimbalStage.present(false)
            gimbalStage.link("")
        }
        // A gimbal answering on this link, as the session tells it.
        function answerOn(link) {
            gimbalStage.link(link)
            gimbalStage.present(true)
            gimbalSession.isSystemConnected = true
        }
        function cleanupTestCase() { gimbalStage.present(false) }

        function makePage() {
            var p = createTemporaryObject(page, stage, { _connect_timeout: 200 })
            tryCompare(p, "_ports", ["ttyUSB0", "pts/3"], 10000)
            // The list arrives after the page is made: clicks wait for its layout.
            tryVerify(function () { var last = findChild(p, "portItem_1"); return last !== null && last.y > 0 }, 10000)
            return p
        }

        function pressPort(p, index) {
            var item = findChild(p, "portItem_" + index)
            verify(item !== null)
            mouseClick(item)
            verify(item.checked)
        }

        function test_serial_connect_opens_the_port() {
            var p = makePage()
            var button = findChild(p, "connectButton")
            verify(!button.enabled, "needs a selected port")
            pressPort(p, 1)
            verify(button.enabled)
            compare(button._header, "CONNECT")
            calls = []
            mouseClick(button)
            compare(p._state, "serial_connect")
            verify(mainWindow._connect_busy)
            compare(calls, ["resetDebugValue", "requestSendHeartbeat(true)", "tryUDP_Connect(192.168.1.9,14550)",
                            "getComportConnect(pts/3)", "connectSerial(pts/3,false)"])
            calls = []
            answerOn("serial")
            compare(p._state, "none")
            verify(!mainWindow._connect_busy)
            compare(calls, ["send_unique_device_id_request"])
            compare(button._header, "DISCONNECT")
            verify(findChild(p, "portItem_1").checked, "the connected port stays marked")
            // Named after the link the gimbal answers on, not after the last button pressed.
            compare(p._wifi_connected, false)
        }

        function test_serial_over_wifi_disconnects_wifi_first() {
            var p = makePage()
            answerOn("wifi")
            pressPort(p, 0)
            calls = []
            mouseClick(findChild(p, "connectButton"))
            compare(p._state, "wifi_disconnect_for_serial_connect")
            compare(calls.slice(3), ["tryConnect(false)"])
            calls = []
            gimbalStage.present(false)
            gimbalSession.isSystemConnected = false
            compare(p._state, "serial_connect")
            compare(calls, ["getComportConnect(ttyUSB0)", "connectSerial(ttyUSB0,false)"])
        }

        function test_lost_gimbal_offers_connect() {
            // The gimbal was on serial, but nobody answers now.
            var p = makePage()
            answerOn("serial")
            pressPort(p, 1)
            var button = findChild(p, "connectButton")
            compare(button._header, "DISCONNECT")
            gimbalStage.present(false)
            gimbalSession.isSystemConnected = false
            compare(button._header, "CONNECT")
            calls = []
            mouseClick(button)
            compare(p._state, "serial_connect")
            compare(calls.slice(3), ["getComportConnect(pts/3)", "connectSerial(pts/3,false)"])
        }

        function test_disconnect_goes_through_the_policy() {
            var p = makePage()
            answerOn("serial")
            pressPort(p, 1)
            calls = []
            mouseClick(findChild(p, "connectButton"))
            compare(p._state, "serial_disconnect")
            compare(calls, ["resetDebugValue", "requestSendHeartbeat(false)", "disconnect", "disconnectSerial"])
        }

        function test_silent_port_is_given_up() {
            var p = makePage()
            pressPort(p, 1)
            mouseClick(findChild(p, "connectButton"))
            verify(p.connecting)
            tryCompare(p, "_state", "none", 10000)
            verify(!p.connecting)
            verify(!mainWindow._connect_busy)
            compare(findChild(p, "connectButton")._header, "CONNECT")
        }
    }
}
