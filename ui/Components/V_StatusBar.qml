import QtQuick 2.15
import Ostra 1.0
import "../Helper/StatusRules.js" as Rules

// The dashboard's status bar: state, mode, remote input, link health, motor
// errors, serial link and battery.
Rectangle {
    id: root
    color: layoutInfor._statusbar_color
    readonly property bool _connected: Gimbal.connected
    readonly property bool _battery_good: !Gimbal.battery.known || Gimbal.battery.good
    // An error flag counts only once a status frame has told it.
    function _flag(known, value) { return known ? value : undefined }
    property bool _blink_on: true

    Row {
        id: leftItems
        anchors.left: parent.left
        anchors.leftMargin: root.height * 0.5
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        spacing: root.height * 0.45

        V_StatusItem {
            objectName: "statusState"
            height: root.height
            _header: "STATE"
            _status: Gimbal.status.known && Gimbal.status.inverted ? "INVERTED" : "NORMAL"
        }
        V_StatusItem {
            objectName: "statusMode"
            height: root.height
            _header: "MODE"
            _status: Gimbal.mode.modeName
        }
        V_StatusItem {
            objectName: "statusRc"
            height: root.height
            _header: "RC"
            _status: Gimbal.mode.inputTypeName
        }
        V_StatusItem {
            objectName: "statusDisconnected"
            height: root.height
            visible: !root._connected
            _blinky: true
            _status: "GIMBAL DISCONNECTED"
        }
        Row {
            objectName: "statusIndicators"
            visible: root._connected
            height: root.height
            spacing: root.height * 0.3
            V_Status_Indicator { objectName: "indicatorTilt"; height: root.height; _header: "TILT"; _status: Rules.isGood(root._flag(Gimbal.status.known, Gimbal.status.tiltError)) }
            V_Status_Indicator { objectName: "indicatorRoll"; height: root.height; _header: "ROLL"; _status: Rules.isGood(root._flag(Gimbal.status.known, Gimbal.status.rollError)) }
            V_Status_Indicator { objectName: "indicatorPan"; height: root.height; _header: "PAN"; _status: Rules.isGood(root._flag(Gimbal.status.known, Gimbal.status.panError)) }
            V_Status_Indicator {
                objectName: "indicatorImu"
                height: root.height
                _header: Rules.imuLabel(Gimbal.modules[1], root._flag(Gimbal.status.known, Gimbal.status.imuError),
                                        root._flag(Gimbal.imu.known, Gimbal.imu.imuType))
                _status: Rules.isGood(root._flag(Gimbal.status.known, Gimbal.status.imuError))
            }
            V_Status_Indicator {
                objectName: "indicatorEncoder"
                height: root.height
                _header: Rules.encoderLabel(Gimbal.modules[3])
                _status: Rules.isGood(root._flag(Gimbal.status.known, Gimbal.status.panError))
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: root.height * 0.5
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        spacing: root.height * 0.3

        V_Button_Normal {
            objectName: "motorErrorButton"
            visible: root._connected && !!gimbalSession && gimbalSession.isMotorHasError === true
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.8
            width: root.height * 4
            _header: "MOTOR ERROR"
            _headerPixelSize: 0.5
            _frame_color: layoutInfor._error_color
            on_Click: {
                gimbalSession.triggerMotorStatus(true)
                systemStatusDialog.open()
            }
        }
        Image {
            objectName: "serialIcon"
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.55
            width: height
            sourceSize: Qt.size(width, height)
            source: "qrc:/icons/serial.svg"
            // Lit while the gimbal talks over serial, not merely because it once did.
            opacity: Gimbal.link === "serial" ? 1 : 0.3
        }
        Image {
            objectName: "batteryIcon"
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.5
            width: height * 1.6
            sourceSize: Qt.size(width, height)
            readonly property bool _alarm: root._connected && !root._battery_good
            source: _alarm ? "qrc:/icons/battery_error.svg" : "qrc:/icons/battery.svg"
            opacity: _alarm && !root._blink_on ? 0 : 1
            Timer {
                interval: 500
                repeat: true
                running: parent._alarm
                onTriggered: root._blink_on = !root._blink_on
                onRunningChanged: if (!running) root._blink_on = true
            }
        }
        V_StatusItem {
            objectName: "statusBattery"
            height: root.height
            _status: (Gimbal.battery.known ? Gimbal.battery.text : "-.---") + " V  "
        }
    }
}
