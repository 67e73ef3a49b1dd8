import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"

// The information page: application, model, firmware and unique id, and the
// user's preferences for the latest-firmware check.
Item {
    id: root
    objectName: "screenInfo"
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property bool _connected: Gimbal.connected
    readonly property string _model: Gimbal.modelName
    readonly property string _firmware: Gimbal.firmwareText
    readonly property var _udid: Gimbal.uniqueIdLines
    // Saving waits until the page is fully shown and the stored values are in.
    property bool _save_blocked: true
    property bool _want_check: layoutInfor._firm_update_auto_check
    property bool _want_down: layoutInfor._firm_update_auto_down
    property string _save_error: ""
    readonly property real _shown: parent ? parent.scale : 1

    on_ShownChanged: {
        if (_shown === 1)
            loadDelay.restart()
        else
            _save_blocked = true
    }
    Component.onCompleted: if (_shown === 1) loadDelay.restart()

    Timer {
        id: loadDelay
        interval: 100
        onTriggered: {
            if (root._shown !== 1)
                return
            userSettings.load_setting_XML()
            // The load answers at once or not at all (no file yet): either
            // way the switches may be saved from now on.
            root._save_blocked = false
        }
    }

    function _save(check, down) {
        if (_save_blocked)
            return
        _want_check = check
        _want_down = down
        _save_error = ""
        userSettings.save_setting_XML([check, down])
    }

    Connections {
        target: userSettings
        function onSig_setting_result(value) {
            root._want_check = layoutInfor._firm_update_auto_check
            root._want_down = layoutInfor._firm_update_auto_down
            root._save_blocked = false
            firmwareAutoCheck.checkNow()
        }
        function onSig_setting_save_done() {
            layoutInfor._firm_update_auto_check = root._want_check
            layoutInfor._firm_update_auto_down = root._want_down
        }
        function onSig_setting_save_failed(reason) {
            root._want_check = layoutInfor._firm_update_auto_check
            root._want_down = layoutInfor._firm_update_auto_down
            root._save_error = "Not saved: " + reason
        }
    }

    Text {
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "INFO"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, root._u * 0.6)
        font.bold: true
    }

    Column {
        id: facts
        x: root.width * 0.04
        y: root._u * 1.2
        width: root.width * 0.5
        spacing: root._u * 0.25
        Text {
            text: "Ostra"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(12, root._u * 1.1)
            font.bold: true
        }
        Text {
            objectName: "infoVersion"
            text: "Version " + mainWindow._app_version
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(8, root._u * 0.42)
        }
        Text {
            objectName: "infoLogFile"
            width: parent.width
            visible: typeof logFilePath !== "undefined" && logFilePath !== ""
            text: visible ? "Log file: " + logFilePath : ""
            elide: Text.ElideMiddle
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(7, root._u * 0.3)
        }
        Item { width: 1; height: root._u * 0.2 }
        Repeater {
            model: [{ k: "Model", n: "infoModel" }, { k: "Firmware", n: "infoFirmware" },
                    { k: "UDID", n: "infoUdidLow" }, { k: "", n: "infoUdidHigh" }]
            Row {
                spacing: root.width * 0.02
                Text {
                    width: facts.width * 0.3
                    text: modelData.k
                    color: layoutInfor._text_cyan
                    font.pixelSize: Math.max(8, root._u * 0.42)
                }
                Text {
                    objectName: modelData.n
                    width: facts.width * 0.7
                    elide: Text.ElideRight
                    text: modelData.n === "infoModel" ? root._model
                        : modelData.n === "infoFirmware" ? root._firmware
                        : root._udid.length === 2 ? root._udid[modelData.n === "infoUdidLow" ? 0 : 1] : "---"
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(8, root._u * 0.42)
                }
            }
        }
    }

    // The preferences grow past small windows: they scroll rather than run
    // under the status bar.
    Flickable {
        id: prefsView
        x: root.width * 0.56
        y: root._u * 1.4
        width: root.width * 0.42
        height: Math.max(0, root.height - y - root._u * 0.9)
        contentHeight: prefs.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

    Column {
        id: prefs
        width: prefsView.width
        spacing: root._u * 0.35
        Text {
            text: "LATEST FIRMWARE"
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(8, root._u * 0.42)
            font.bold: true
        }
        Repeater {
            model: [{ t: "[Auto check] latest firmware.", n: "autoCheckSwitch" },
                    { t: "[Auto] download.", n: "autoDownloadSwitch" }]
            Row {
                spacing: root.width * 0.02
                V_Switch_On_Off {
                    objectName: modelData.n
                    height: root._u * 0.8
                    width: root._u * 2
                    _is_control_gimbal: true
                    enabled: !root._save_blocked
                    _status: index === 0 ? root._want_check : root._want_down
                    on_Usr_switch: {
                        if (index === 0)
                            root._save(!root._want_check, root._want_down)
                        else
                            root._save(root._want_check, !root._want_down)
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: prefs.width - root._u * 2 - root.width * 0.02
                    wrapMode: Text.WordWrap
                    text: modelData.t
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(7, root._u * 0.36)
                }
            }
        }
        V_Button_Normal {
            objectName: "checkReleaseButton"
            width: prefs.width * 0.7
            height: root._u * 0.9
            _header: "CHECK RELEASE"
            _headerPixelSize: 0.42
            enabled: !layoutInfor._firm_update_auto_check
            on_Click: {
                if (root._connected)
                    usr_dialog_check_latest_firmware.open_checking(gimbalSession.onBoardSysId)
            }
        }
        Text {
            objectName: "settingSaveError"
            width: prefs.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: root._save_error
            color: layoutInfor._error_color
            font.pixelSize: Math.max(7, root._u * 0.32)
        }
        Item { width: 1; height: root._u * 0.1 }
        V_RecordingPanel {
            width: prefs.width
            _u: root._u
        }
    }
    }
}
