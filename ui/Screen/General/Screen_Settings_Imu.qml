import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/TuningRules.js" as Rules

// IMU: gyroscope and accelerometer calibration and offsets, the accelerometer
// tuning, and the six-position calibration behind ADVANCE.
Item {
    id: root
    objectName: "settingsImu"
    readonly property bool _connected: gimbalSession.isSystemConnected
    property bool _gyroUnlocked: false
    property bool _accelUnlocked: false
    property bool _tuningShown: false
    readonly property bool _accel: !imuSwitch._status
    readonly property real _vw: width * 0.15
    readonly property real _vh: height * 0.3
    readonly property real _hh: height * 0.12

    Connections {
        target: gimbalSession
        function onImuAdvanceChaned(type, status) {
            if (type === 1)
                root._gyroUnlocked = status
            else if (type === 0)
                root._accelUnlocked = status
        }
    }
    Connections {
        target: usr_dialog_selected_accel_tuning
        function onAnswered(ok) {
            if (ok)
                root._tuningShown = true
            else
                calibrateItem.checked = true
        }
    }

    function unlock(type, title) {
        if (qt_debug)
            gimbalSession.imuAccelAdvanceConfirm(type === "imu_gyro_advance" ? 1 : 0, true)
        else
            usr_dialog_password._show(title, layoutInfor._dialog_password_height * 0.7, layoutInfor._dialog_password_width, type)
    }

    ButtonGroup { id: imuGroup }
    Row {
        id: imuMenu
        spacing: root.width * 0.02
        V_MenuItem {
            id: calibrateItem
            objectName: "imuMenu_CALIBRATE"
            width: root.width * 0.22; height: root._hh
            _header: "CALIBRATE"; _headerPixelSize: 0.4
            exclusiveGroup: imuGroup; checked: true; _useLoader: false
            on_Click: root._tuningShown = false
            onCheckedChanged: if (checked) root._tuningShown = false
        }
        V_MenuItem {
            objectName: "imuMenu_ACCEL_TUNING"
            width: root.width * 0.22; height: root._hh
            _header: "ACCEL TUNING"; _headerPixelSize: 0.4
            exclusiveGroup: imuGroup; _useLoader: false
            on_Click: usr_dialog_selected_accel_tuning._show("ACCEL TUNING",
                "NEW FEATURE ACCEL TUNING !\n\n Please make sure you want to use this feature.\n Press OK to continue... \n Or CANCEL to exit ...",
                layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)
        }
        V_Switch {
            id: imuSwitch
            objectName: "imuModeSwitch"
            visible: !root._tuningShown
            width: root.width * 0.32; height: root._hh
            _leftContent: "GYRO"; _rightContent: "ACCEL"
            _status: true
        }
    }

    // ---- gyroscope ----
    Item {
        id: gyro
        objectName: "imuGyro"
        visible: !root._tuningShown && !root._accel
        anchors.fill: parent
        anchors.topMargin: root._hh * 1.5
        Row {
            id: gyroOffsets
            spacing: root.width * 0.01
            Repeater {
                model: [{ h: "OFFSET X", p: "GYROX_OFFSET" }, { h: "OFFSET Y", p: "GYROY_OFFSET" },
                        { h: "OFFSET Z", p: "GYROZ_OFFSET" }]
                V_ParamEditor {
                    objectName: "gyroOffset" + index
                    width: root._vw; height: root._vh
                    _header: modelData.h; name: modelData.p
                    locked: !root._gyroUnlocked
                }
            }
        }
        Column {
            anchors.left: gyroOffsets.right
            anchors.leftMargin: root.width * 0.04
            spacing: root._hh * 0.25
            V_ParamEditor {
                objectName: "gyroTrust"
                vertical: false
                width: root.width * 0.4; height: root._hh
                _header: "GYRO TRUST"; name: "GYRO_TRUST"
            }
            Row {
                spacing: root.width * 0.02
                Text { text: "ADJUST OFFSET"; color: layoutInfor._text_white; width: root.width * 0.22; font.pixelSize: Math.max(7, root._hh * 0.42); anchors.verticalCenter: parent.verticalCenter }
                V_Switch_On_Off {
                    objectName: "adjustOffsetSwitch"
                    width: root.width * 0.13; height: root._hh
                    _is_control_gimbal: true
                    _status: root._gyroUnlocked
                    on_Usr_switch: {
                        if (root._gyroUnlocked)
                            gimbalSession.imuAccelAdvanceConfirm(1, false)
                        else
                            root.unlock("imu_gyro_advance", "ENABLE ADJUST OFFSET")
                    }
                }
            }
            Row {
                spacing: root.width * 0.02
                Text { text: "CALIB GYRO AT STARTUP"; color: layoutInfor._text_white; width: root.width * 0.22; wrapMode: Text.WordWrap; font.pixelSize: Math.max(7, root._hh * 0.36); anchors.verticalCenter: parent.verticalCenter }
                V_Switch_On_Off {
                    objectName: "calibAtStartupSwitch"
                    width: root.width * 0.13; height: root._hh
                    _is_control_gimbal: true
                    readonly property var _flag: Gimbal.param("SKIP_GYRO_CALIB")
                    enabled: _flag.editable
                    _status: _flag.known && _flag.parts.reuseGyroCalibration === true
                    on_Usr_switch: if (root._connected) gimbalSession.gyroCalibFlagChange(!_status)
                }
            }
            V_Button_Normal {
                objectName: "gyroCalibrateButton"
                width: root.width * 0.22; height: root._hh * 1.1
                _header: "CALIBRATE"; _headerPixelSize: 0.4
                on_Click: if (root._connected) usr_dialog_calib._show("GYRO CALIBRATION",
                    "GYRO CALIBRATION\n\n Please make sure your system standstill during this process.\n Press OK to calibrate...",
                    layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "gyro")
            }
        }
    }

    // ---- accelerometer ----
    Item {
        id: accel
        objectName: "imuAccel"
        visible: !root._tuningShown && root._accel
        anchors.fill: parent
        anchors.topMargin: root._hh * 1.5
        Row {
            id: accelOffsets
            spacing: root.width * 0.01
            Repeater {
                model: [{ h: "OFFSET X", p: "ACCX_OFFSET" }, { h: "OFFSET Y", p: "ACCY_OFFSET" },
                        { h: "OFFSET Z", p: "ACCZ_OFFSET" }]
                V_ParamEditor {
                    objectName: "accelOffset" + index
                    width: root._vw; height: root._vh
                    _header: modelData.h; name: modelData.p
                    locked: !root._accelUnlocked
                }
            }
        }
        Column {
            anchors.left: accelOffsets.right
            anchors.leftMargin: root.width * 0.04
            spacing: root._hh * 0.25
            V_ParamEditor {
                objectName: "ovalOffset"
                vertical: false
                visible: Rules.ovalOffsetShown(Gimbal.param("VERSION_X").value)
                width: root.width * 0.4; height: root._hh
                _header: "OVAL OFFSET"; name: "GIMBAL_OVAN_OFFSET"
            }
            Row {
                spacing: root.width * 0.02
                Text { text: "ADVANCE"; color: layoutInfor._text_white; width: root.width * 0.22; font.pixelSize: Math.max(7, root._hh * 0.42); anchors.verticalCenter: parent.verticalCenter }
                V_Switch_On_Off {
                    objectName: "advanceSwitch"
                    width: root.width * 0.13; height: root._hh
                    _is_control_gimbal: true
                    _status: root._accelUnlocked
                    on_Usr_switch: {
                        if (root._accelUnlocked)
                            gimbalSession.imuAccelAdvanceConfirm(0, false)
                        else
                            root.unlock("imu_accel_advance", "ENABLE ADVANCE")
                    }
                }
            }
            Row {
                spacing: root.width * 0.02
                V_Button_Normal {
                    objectName: "accelCalibrateButton"
                    width: root.width * 0.2; height: root._hh * 1.1
                    _header: "CALIBRATE"; _headerPixelSize: 0.4
                    enabled: root._accelUnlocked
                    on_Click: if (root._connected) usr_dialog_calib._show("ACCEL CALIBRATION",
                        "ACCEL CALIBRATION\n\n Please make sure your system standstill during this process.\n Press OK to calibrate...",
                        layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "accel")
                }
                V_Button_Normal {
                    objectName: "sixPositionButton"
                    width: root.width * 0.2; height: root._hh * 1.1
                    _header: "6 POSITIONS"; _headerPixelSize: 0.4
                    enabled: root._accelUnlocked
                    on_Click: if (root._connected) usr_dialog_manual_accel._show("ACCEL 6-POSITION CALIBRATION",
                        "Place the gimbal on each of its six sides as it asks, holding it still on each.\n Press OK to start...")
                }
            }
        }
    }

    Loader {
        objectName: "accelTuningLoader"
        active: root._tuningShown
        anchors.fill: parent
        anchors.topMargin: root._hh * 1.5
        source: "Screen_Settings_Imu_AccelTuning.qml"
    }
}
