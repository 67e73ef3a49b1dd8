import QtQuick 2.15
import "../Helper/StatusRules.js" as Rules

// The dashboard's status bar: state, mode, remote input, link health, motor
// errors, serial link and battery.
Rectangle {
    id: root
    color: layoutInfor._statusbar_color
    readonly property bool _connected: (!!messagesManager && messagesManager.isSystemConnected === true)
    readonly property bool _battery_good: _data.at(_data_index._index_frame_bat_status) !== false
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
            _status: (!!messagesManager && messagesManager.isInvertedMode === true) ? "INVERTED" : "NORMAL"
        }
        V_StatusItem {
            objectName: "statusMode"
            height: root.height
            _header: "MODE"
            _status: Rules.modeText(_data.at(_data_index._index_dashboard_mode))
        }
        V_StatusItem {
            objectName: "statusRc"
            height: root.height
            _header: "RC"
            _status: Rules.rcText(_data.at(_data_index._index_rc_type))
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
            V_Status_Indicator { objectName: "indicatorTilt"; height: root.height; _header: "TILT"; _status: Rules.isGood(_data.at(_data_index._index_frame_error_tilt)) }
            V_Status_Indicator { objectName: "indicatorRoll"; height: root.height; _header: "ROLL"; _status: Rules.isGood(_data.at(_data_index._index_frame_error_roll)) }
            V_Status_Indicator { objectName: "indicatorPan"; height: root.height; _header: "PAN"; _status: Rules.isGood(_data.at(_data_index._index_frame_error_pan)) }
            V_Status_Indicator {
                objectName: "indicatorImu"
                height: root.height
                _header: Rules.imuLabel(_data.at(_data_index._index_info_imu_name_module),
                                        _data.at(_data_index._index_frame_error_imu),
                                        _data.at(_data_index._index_imu_type))
                _status: Rules.isGood(_data.at(_data_index._index_frame_error_imu))
            }
            V_Status_Indicator {
                objectName: "indicatorEncoder"
                height: root.height
                _header: Rules.encoderLabel(_data.at(_data_index._index_info_tilt_name_module))
                _status: Rules.isGood(_data.at(_data_index._index_frame_error_pan))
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
            visible: (!!messagesManager && messagesManager.isMotorHasError === true)
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.8
            width: root.height * 4
            _header: "MOTOR ERROR"
            _headerPixelSize: 0.5
            _frame_color: layoutInfor._error_color
            on_Click: {
                messagesManager.triggerMotorStatus(true)
                systemStatusDialog.open()
            }
        }
        Image {
            objectName: "serialIcon"
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.55
            width: height
            sourceSize: Qt.size(width * 2, height * 2)
            source: "qrc:/icons/serial.svg"
            // Lit while the gimbal talks over serial, not merely because it once did.
            opacity: root._connected && _data.at(_data_index._index_connect_serial) === true ? 1 : 0.3
        }
        Image {
            objectName: "batteryIcon"
            anchors.verticalCenter: parent.verticalCenter
            height: root.height * 0.5
            width: height * 1.6
            sourceSize: Qt.size(width * 2, height * 2)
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
            _status: Rules.batteryText(_data.at(_data_index._index_frame_bat_volume)) + " V  "
        }
    }
}
