import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../../Components"
import "../../Helper/UpgradeStates.js" as States

// Upgrade from a chosen file: a HEX image or a firmware package through the
// serial bootloader, or a camera-module ".bin" over MAVLink.
Item {
    id: root
    objectName: "screenUpgradeManual"
    signal back()

    // The flash is upgradeFlow's and the camera module's upgrade
    // moduleUpgradeFlow's; the page shows the one the chosen file went to,
    // and adds the package's change log.
    // "firmware", "camera", "other" (neither takes it) or "" before a choice.
    property string _chosen: ""
    readonly property bool _cam_flow: _chosen === "camera" || moduleUpgradeFlow.busy || moduleUpgradeFlow.hasOutcome
    readonly property string _state: _chosen === "other" ? "refused" : _cam_flow ? moduleUpgradeFlow.stateName : upgradeFlow.stateName
    readonly property bool _zip_flow: upgradeFlow.fileKind === "zip"
    property bool _file_ok: false
    readonly property bool _cam_running: moduleUpgradeFlow.busy
    readonly property bool _running: upgradeFlow.busy
    readonly property string _status_text: _chosen === "other" ? States.refusedText("only .hex, .zip and .bin files can be used")
                                           : _cam_flow ? moduleUpgradeFlow.message
                                           : (upgradeFlow.stateName === "idle" ? States.manualStatus(_serial_open ? "select_file" : "no_serial_connect", false)
                                                                               : upgradeFlow.message)
    readonly property string _erase_text: _cam_flow ? "" : States.eraseText(upgradeFlow.stateName, _zip_flow)
    readonly property int _progress: _module_mode ? _hex_module_progress : _cam_flow ? moduleUpgradeFlow.progress : upgradeFlow.progress
    // The hidden MODULE switch's own transfer, sent by the session.
    property int _hex_module_progress: 0
    readonly property int _verify_progress: upgradeFlow.verifyProgress
    readonly property bool _verifying: !_cam_flow && upgradeFlow.stateName === "verifying"
    property bool _serial_open: true
    property string _path: ""
    // The hidden MAIN/MODULE switch: MODULE sends a HEX image to an attached module.
    property bool _module_switch_visible: false
    property bool _module_mode: false

    // Time from the gimbal's return to the settings page or the change log; tests shorten it.
    property int _reset_ms: 5000

    readonly property bool _has_verify: updateFirmware && updateFirmware.verifyAfterWrite !== undefined
    readonly property alias fileDialog: fileDialog

    // The dashboard is locked while a flash runs.
    readonly property bool _locked: _running || _cam_running
    on_LockedChanged: {
        mainWindow.isWritingFirmware = _locked
    }

    function _showUnplug() {
        usr_dialog_confirm_upgrade._show(States.unplugTitle, States.unplugText,
                                         layoutInfor._dialog_confirm_height, layoutInfor._dialog_confirm_width)
    }

    function fileAccepted(url, folder) {
        var u = url.toString()
        _path = decodeURIComponent(u.replace(/^file:\/\//, ""))
        _chosen = ""
        _file_ok = false
        moduleUpgradeFlow.dismiss()
        if (_module_mode) {
            intelhexConverter.openFile(u)
            _file_ok = true
            return
        }
        if (upgradeFlow.choose(u)) {
            _chosen = "firmware"
            if (upgradeFlow.canStart) {
                _file_ok = true
                if (folder !== undefined && folder !== "")
                    layoutInfor._firmware_folder = folder.toString()
                _showUnplug()
            }
        } else if (moduleUpgradeFlow.choose(u)) {
            _chosen = "camera"
        } else {
            _chosen = "other"
        }
    }

    function upgrade() {
        if (_module_mode) {
            gimbalSession.requestSendHeartbeat(false)
            gimbalSession.sendModuleUpdateRequest()
            return
        }
        if (_file_ok && upgradeFlow.canStart)
            upgradeFlow.start()
    }

    function camUpgrade() {
        if (_chosen === "camera")
            moduleUpgradeFlow.start()
    }

    // The outcome's button: a success ends on the settings page, a failure
    // stays here to try again.
    function leaveCamOutcome() {
        var ok = moduleUpgradeFlow.stateName === "done"
        moduleUpgradeFlow.dismiss()
        if (ok) {
            _chosen = ""
            mainDashboard.setting_checked()
        }
    }

    Component.onCompleted: {
        _serial_open = serialConnection.get_serial_status()
        moduleUpgradeFlow.refreshPresence()
        if (layoutInfor._is_auto_update) {
            layoutInfor._is_auto_update = false
            _path = layoutInfor._firmware_path
            if (upgradeFlow.choose(layoutInfor._firmware_path)) {
                _chosen = "firmware"
                if (upgradeFlow.canStart) {
                    _file_ok = true
                    _showUnplug()
                }
            }
        }
    }
    Component.onDestruction: {
        upgradeFlow.cancel()
        moduleUpgradeFlow.dismiss()
    }

    FileDialog {
        id: fileDialog
        objectName: "firmwareFileDialog"
        title: "Please choose a file"
        nameFilters: ["Hex file (*.hex)", "Zip file (*.zip)", "CAM (*.bin)"]
        folder: layoutInfor._firmware_folder !== "" ? layoutInfor._firmware_folder : shortcuts.home
        selectMultiple: false
        onAccepted: root.fileAccepted(fileUrl, folder)
    }

    // Once the gimbal is back: a HEX image ends on the settings page, a
    // package with its change log and its profile question.
    Timer {
        id: afterFlash
        interval: root._reset_ms
        onTriggered: {
            if (root._zip_flow)
                usr_dialog_firmware_zipinfo._show_zip(upgradeFlow.releaseNote, upgradeFlow.profileName, upgradeFlow.profilePath)
            else
                mainDashboard.setting_checked()
        }
    }
    Connections {
        target: upgradeFlow
        function onFinished(ok) {
            if (ok) {
                afterFlash.restart()
            } else if (upgradeFlow.stateName === "failed" && upgradeFlow.message.indexOf("SBUS") >= 0) {
                root._showUnplug()
            }
        }
    }

    Connections {
        target: gimbalSession
        ignoreUnknownSignals: true
        function onModuleUpdateProgressChanged() { if (root._module_mode) root._hex_module_progress = gimbalSession.moduleUpdateProgress }
    }

    // ---- layout ----
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property real _bw: Math.min(width * 0.3, layoutInfor._width_unit_lv1 * 3.6)

    Text {
        id: header
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "UPGRADE MANUAL"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, root._u * 0.6)
        font.bold: true
    }

    Row {
        id: buttons
        anchors.top: header.bottom
        anchors.topMargin: root._u * 0.4
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root.width * 0.03
        V_Button_Normal {
            objectName: "manualBrowse"
            width: root._bw; height: root._u * 1.1
            _header: "BROWSE"
            enabled: !root._locked
            on_Click: fileDialog.open()
        }
        V_Button_Normal {
            objectName: "manualUpgrade"
            width: root._bw; height: root._u * 1.1
            _header: "UPGRADE"
            enabled: root._file_ok && (root._module_mode || upgradeFlow.canStart) && !root._locked
            on_Click: root.upgrade()
        }
        V_Button_Normal {
            objectName: "manualCamUpgrade"
            visible: moduleUpgradeFlow.modulePresent || root._cam_flow
            width: root._bw; height: root._u * 1.1
            _header: "CAM UPGRADE"
            enabled: root._chosen === "camera" && moduleUpgradeFlow.canStart && !root._locked && !moduleUpgradeFlow.hasOutcome
            on_Click: root.camUpgrade()
        }
    }

    Row {
        id: options
        anchors.top: buttons.bottom
        anchors.topMargin: root._u * 0.35
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root.width * 0.02
        height: root._u * 0.8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Verify after writing"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, root._u * 0.38)
        }
        V_Switch_On_Off {
            id: verifySwitch
            objectName: "verifySwitch"
            height: parent.height
            width: height * 2.6
            enabled: !root._locked
            _status: root._has_verify ? updateFirmware.verifyAfterWrite : true
            on_StatusChanged: if (root._has_verify && updateFirmware.verifyAfterWrite !== _status) updateFirmware.verifyAfterWrite = _status
        }
        V_Switch {
            objectName: "moduleSwitch"
            visible: root._module_switch_visible
            height: parent.height
            width: height * 4
            _leftContent: "MAIN"
            _rightContent: "MODULE"
        }
    }

    Text {
        id: statusLine
        objectName: "manualStatus"
        anchors.top: options.bottom
        anchors.topMargin: root._u * 0.35
        width: root.width * 0.94
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        text: root._status_text
        // The outcome box below says it, with its button.
        visible: !moduleUpgradeFlow.hasOutcome
        height: visible ? implicitHeight : 0
        color: root._state === "failed" || root._state === "refused" ? layoutInfor._error_color : layoutInfor._text_white
        font.pixelSize: Math.max(8, root._u * 0.42)
    }
    Text {
        id: eraseLine
        objectName: "manualErase"
        anchors.top: statusLine.bottom
        anchors.topMargin: root._u * 0.1
        anchors.horizontalCenter: parent.horizontalCenter
        height: root._cam_flow ? 0 : implicitHeight
        text: root._erase_text
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(7, root._u * 0.36)
    }

    Column {
        id: bars
        anchors.top: eraseLine.bottom
        anchors.topMargin: root._u * 0.25
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width * 0.86
        spacing: root._u * 0.2
        Repeater {
            model: [{ name: "manualProgress", label: "Write", value: root._progress, shown: true },
                    { name: "manualVerifyProgress", label: "Verify", value: root._verify_progress, shown: root._verifying || root._verify_progress > 0 }]
            Row {
                width: bars.width
                height: root._u * 0.5
                spacing: root.width * 0.02
                visible: modelData.shown
                Text {
                    width: bars.width * 0.14
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    color: layoutInfor._text_gray
                    font.pixelSize: Math.max(7, root._u * 0.34)
                }
                Rectangle {
                    objectName: modelData.name
                    property int value: modelData.value
                    width: bars.width * 0.68
                    height: parent.height
                    anchors.verticalCenter: parent.verticalCenter
                    color: "transparent"
                    border.color: layoutInfor._control_color
                    Rectangle {
                        x: 1; y: 1
                        height: parent.height - 2
                        width: Math.max(0, (parent.width - 2) * Math.min(100, parent.value) / 100)
                        color: layoutInfor._control_color
                    }
                }
                Text {
                    objectName: modelData.name + "Text"
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.value + " %"
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(7, root._u * 0.36)
                }
            }
        }
    }

    // How the camera upgrade ended, until the user leaves it.
    Rectangle {
        id: camOutcome
        objectName: "camOutcome"
        readonly property bool ok: moduleUpgradeFlow.stateName === "done"
        visible: moduleUpgradeFlow.hasOutcome
        anchors.top: bars.bottom
        anchors.topMargin: root._u * 0.25
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.width * 0.86
        height: outcomeColumn.height + root._u * 0.35
        radius: root._u * 0.15
        color: "transparent"
        border.color: ok ? layoutInfor._control_color : layoutInfor._error_color
        Column {
            id: outcomeColumn
            anchors.centerIn: parent
            width: parent.width - root._u * 0.6
            spacing: root._u * 0.12
            Text {
                objectName: "camOutcomeTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: camOutcome.ok ? "CAMERA MODULE UPGRADED" : "CAMERA MODULE NOT UPGRADED"
                color: camOutcome.ok ? layoutInfor._text_cyan : layoutInfor._error_color
                font.pixelSize: Math.max(8, root._u * 0.42)
                font.bold: true
            }
            Text {
                objectName: "camOutcomeText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: moduleUpgradeFlow.message
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, root._u * 0.38)
            }
            V_Button_Normal {
                objectName: "camOutcomeButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root._bw * 0.7; height: root._u * 0.9
                _header: camOutcome.ok ? "DONE" : "OK"
                on_Click: root.leaveCamOutcome()
            }
        }
    }

    Text {
        objectName: "manualPath"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root._u * 0.1
        width: root.width * 0.94
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: root._path
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(7, root._u * 0.34)
    }
}
