import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/TuningRules.js" as Rules

// Motor offsets (read only), the home offset, motor calibration behind the
// pass phrase, and the home search.
Item {
    id: root
    objectName: "settingsMotor"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property real _vw: width * 0.15
    readonly property real _vh: height * 0.34
    readonly property real _hh: height * 0.13

    Connections {
        target: gimbalSession
        function onMotorPassword(type, status) {
            if (type === 1 && status)
                usr_dialog_motor_calib._show("CALIB MOTOR", "Do you want to do motor calibration?\nPress OK to accept...",
                                             layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)
        }
    }

    V_Section { id: title; text: "MOTOR OFFSETS" }
    Row {
        id: offsets
        anchors.top: title.bottom
        spacing: root.width * 0.01
        Repeater {
            model: [{ h: "TILT", p: "USE_GPS" }, { h: "ROLL", p: "ROLL_I" }, { h: "PAN", p: "SBUS_FUNC_CHAN" }]
            V_ParamEditor {
                objectName: "motorOffset" + index
                width: root._vw; height: root._vh
                _header: modelData.h; name: modelData.p
                readOnly: true
            }
        }
    }
    V_ParamEditor {
        id: home
        objectName: "homeOffset"
        anchors.left: offsets.right
        anchors.leftMargin: root.width * 0.05
        anchors.top: offsets.top
        width: root._vw; height: root._vh
        _header: "HOME"; name: "ROLL_FOLLOW"
    }
    Row {
        anchors.top: offsets.bottom
        anchors.topMargin: root._hh * 0.8
        spacing: root.width * 0.04
        V_Button_Normal {
            objectName: "calibMotorButton"
            width: root.width * 0.3; height: root._hh * 1.1
            _header: "CALIB MOTOR"; _headerPixelSize: 0.36
            on_Click: if (root._connected) usr_dialog_password._show("ENABLE CALIB MOTOR",
                layoutInfor._dialog_password_height * 0.7, layoutInfor._dialog_password_width, "motor_calib")
        }
        V_Button_Normal {
            objectName: "searchHomeButton"
            // Room between the label and the frame.
            width: root.width * 0.3; height: root._hh * 1.1
            _header: "SEARCH HOME"; _headerPixelSize: 0.36
            on_Click: {
                if (!root._connected)
                    return
                gimbalSession.motorPowerEnable(0)
                usr_dialog_calib_searchhome._show("SEARCH HOME",
                    "SEARCH HOME\n\n Please select a new search home position. \n Press OK to start search home...",
                    layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)
            }
        }
    }
}
