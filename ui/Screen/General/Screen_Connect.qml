import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"

// Connection page: choose a serial port or the Wi-Fi address and connect or
// disconnect by hand.
Item {
    id: root
    objectName: "screenConnect"
    property string _state: "none"
    property bool connecting: false
    property int _connect_timeout: 5000
    readonly property bool _wifi_selected: !linkSwitch._status
    // A link counts as up while the gimbal answers on it; a lost gimbal offers CONNECT.
    readonly property bool _serial_connected: Gimbal.link === "serial"
    readonly property bool _wifi_connected: Gimbal.link === "wifi"
    readonly property bool _selected_connected: _wifi_selected ? _wifi_connected : _serial_connected
    property string _selected_port: ""
    // The serial devices offered, as the link last listed them.
    property var _ports: []

    function _fields() {
        return [ipField.text !== "" ? ipField.text : ipField._placeholderText,
                portField.text !== "" ? portField.text : portField._placeholderText]
    }
    function _end() {
        connectTimeout.stop()
        connecting = false
        mainWindow._connect_busy = false
    }

    function _enter(state) {
        _state = state
        if (state === "serial_connect") {
            mainWindow._connect_busy = true
            gimbalSession.getComportConnect(_selected_port)
            // Always a fresh open in normal mode, whatever an earlier failure left.
            reconnectPolicy.connectSerial(_selected_port, resetCheck.checked)
            connectTimeout.restart()
        } else if (state === "serial_disconnect") {
            reconnectPolicy.disconnectSerial()
        } else if (state === "wifi_connect") {
            mainWindow._connect_busy = true
            socketConnection.tryConnect(true)
            gimbalSession.requestSendHeartbeat(true)
        } else if (state === "wifi_disconnect" || state === "wifi_disconnect_for_serial_connect") {
            socketConnection.tryConnect(false)
        }
    }

    function press() {
        gimbalSession.resetDebugValue()
        var f = _fields()
        if (_selected_connected) {
            gimbalSession.requestSendHeartbeat(false)
            socketConnection.disconnect()
        } else {
            gimbalSession.requestSendHeartbeat(true)
            socketConnection.tryUDP_Connect(f[0], f[1])
        }
        connecting = true
        if (!_wifi_selected) {
            if (_wifi_connected)
                _enter("wifi_disconnect_for_serial_connect")
            else if (_serial_connected)
                _enter("serial_disconnect")
            else
                _enter("serial_connect")
        } else {
            _enter(_wifi_connected ? "wifi_disconnect" : "wifi_connect")
            socketConnection.setIP(f[0], f[1])
        }
    }

    Component.onDestruction: if (connecting) mainWindow._connect_busy = false

    Timer { interval: 500; running: true; onTriggered: serialConnection.update_portname() }
    Component.onCompleted: socketConnection.getIpAddress()

    Timer {
        id: connectTimeout
        interval: root._connect_timeout
        onTriggered: { root._state = "none"; root._end() }
    }

    Connections {
        target: serialConnection
        function onUpdatePortname(ports) { root._ports = ports }
    }
    Connections {
        target: socketConnection
        function onSigGetIpAddress(ip, port) { ipField.text = ip; portField.text = port }
    }
    Connections {
        target: gimbalSession
        function onIsSystemConnectedChanged() {
            // The property is set before the signal; reading it serves both forms.
            var connected = gimbalSession.isSystemConnected === true
            if (root._state === "none")
                return
            if (connected) {
                connectTimeout.stop()
                root._state = "none"
                root._end()
                gimbalSession.send_unique_device_id_request()
            } else if (root._state === "wifi_disconnect_for_serial_connect") {
                root._enter("serial_connect")
            } else {
                root._state = "none"
                root._end()
            }
        }
    }

    Text {
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "CONNECT"
        color: layoutInfor._text_cyan
        font.bold: true
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
    }

    V_Switch {
        id: linkSwitch
        objectName: "linkSwitch"
        anchors.horizontalCenter: parent.horizontalCenter
        y: layoutInfor._height_unit_lv1 * 0.9
        width: layoutInfor._width_unit_lv1 * 6
        height: layoutInfor._height_unit_lv1
        _leftContent: "SERIAL"
        _rightContent: "   WIFI"
        _status: true
    }

    ButtonGroup { id: portGroup }

    Item {
        id: views
        y: layoutInfor._height_unit_lv1 * 2.2
        width: parent.width
        height: layoutInfor._height_unit_lv1 * 4.6

        Flickable {
            id: portList
            visible: !root._wifi_selected
            x: parent.width * 0.08
            width: layoutInfor._width_unit_lv1 * 4.6
            height: parent.height
            contentHeight: portColumn.height
            clip: true
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: portColumn
                Repeater {
                    model: root._ports
                    V_SerialPortItem {
                        objectName: "portItem_" + index
                        _portname: modelData
                        exclusiveGroup: portGroup
                        enabled: !root.connecting
                        checked: root._serial_connected && modelData === gimbalSession.comportName
                        onCheckedChanged: if (checked) root._selected_port = modelData
                    }
                }
            }
        }
        Column {
            visible: !root._wifi_selected
            x: parent.width * 0.55
            spacing: layoutInfor._height_unit_lv1 * 0.2
            Text { text: "When connected:"; color: layoutInfor._text_white; font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.4) }
            CheckBox {
                id: resetCheck
                objectName: "resetCheck"
                text: " Reset gimbal"
                palette.windowText: layoutInfor._text_white
                // See layoutInfor.nearlyOpaque: no unpainted edge pixels.
                palette.base: layoutInfor.nearlyOpaque("white")
                font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.35)
            }
            CheckBox {
                visible: qt_debug
                text: " Erease All"
                palette.windowText: layoutInfor._text_white
                font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.35)
                onCheckedChanged: updateFirmware.write_flag_erease(checked)
            }
        }
        Column {
            visible: root._wifi_selected
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: layoutInfor._height_unit_lv1 * 0.2
            Text { text: "IP Address:"; color: layoutInfor._text_gray; font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.4) }
            V_Textfield { id: ipField; objectName: "connectIpField"; width: layoutInfor._width_unit_lv1 * 5; height: layoutInfor._height_unit_lv1; _placeholderText: "192.168.12.240" }
            Text { text: "PORT:"; color: layoutInfor._text_gray; font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.4) }
            V_Textfield { id: portField; objectName: "connectPortField"; width: layoutInfor._width_unit_lv1 * 5; height: layoutInfor._height_unit_lv1; _placeholderText: "14564" }
        }
    }

    // Why the chosen device would not open, in words the user can act on.
    Text {
        objectName: "connectOpenFailure"
        x: parent.width * 0.08
        y: views.y + views.height + layoutInfor._height_unit_lv1 * 0.1
        width: parent.width * 0.84
        visible: !root._wifi_selected && !root._serial_connected && text !== ""
        text: serialConnection.openFailure
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        color: layoutInfor._error_color
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.32)
    }

    // A session recording instead of a gimbal.
    V_ReplayOpen {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        spacing: layoutInfor._width_unit_lv1 * 0.4
        V_Button_Normal {
            objectName: "connectButton"
            width: layoutInfor._width_unit_lv1 * 3.5
            height: layoutInfor._height_unit_lv1 * 1.1
            _header: root._selected_connected ? "DISCONNECT" : "CONNECT"
            enabled: !root.connecting && (root._wifi_selected ? !root._serial_connected : root._selected_port !== "")
            on_Click: root.press()
        }
        BusyIndicator {
            running: root.connecting
            visible: running
            height: layoutInfor._height_unit_lv1 * 1.1
            width: height
        }
    }
}
