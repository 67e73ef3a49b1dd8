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

    property string _state: ""
    property bool _zip_flow: false
    property string _select: ""
    property bool _file_ok: false
    property bool _cam_ok: false
    property bool _cam_present: false
    property bool _cam_running: false
    property bool _running: false
    property string _status_text: ""
    property string _erase_text: ""
    property int _progress: 0
    property int _verify_progress: 0
    property bool _verifying: false
    property string _path: ""
    property string _release_note: ""
    property string _profile_name: ""
    property string _profile_path: ""
    // The hidden MAIN/MODULE switch: MODULE sends a HEX image to an attached module.
    property bool _module_switch_visible: false
    property bool _module_mode: false

    // Watches and timers; tests shorten them.
    property int _erase_watch_ms: 10000
    property int _info_watch_ms: 20000
    property int _upgrade_watch_ms: 60000
    property int _stall_watch_ms: 60000
    property int _reset_ms: 5000
    property int _release_note_ms: 9000
    property int _heartbeat_wait_ms: 20000

    readonly property bool _has_verify: updateFirmware && updateFirmware.verifyAfterWrite !== undefined
    readonly property alias fileDialog: fileDialog

    function _setState(s) {
        _state = s
        var t = States.manualStatus(s, _zip_flow)
        if (t !== "")
            _status_text = t
    }

    function _setFlags(on) {
        _running = on
        _data._is_upgrading = on
        mainWindow.isWritingFirmware = on
    }

    function _stopWatches() {
        eraseWatch.stop(); infoWatch.stop(); upgradeWatch.stop(); stallWatch.stop()
    }

    function _showUnplug() {
        usr_dialog_confirm_upgrade._show(States.unplugTitle, States.unplugText,
                                         layoutInfor._dialog_confirm_height, layoutInfor._dialog_confirm_width)
    }

    // Any end of a flash that did not succeed: stop the flasher, unlock the
    // screens, and say what happened.
    function _abandon(text, state) {
        updateFirmware.request_stop_flash(false)
        _stopWatches()
        heartbeatWatch.stop()
        resetTimer.stop()
        _setFlags(false)
        _verifying = false
        _erase_text = ""
        _state = state
        _status_text = text
    }

    function fileAccepted(url, folder) {
        var u = url.toString()
        _path = decodeURIComponent(u.replace(/^file:\/\//, ""))
        if (_module_mode) {
            intelhexConverter.openFile(u)
            _file_ok = true
            _setState("file_selected")
            return
        }
        _file_ok = false
        _cam_ok = false
        _state = "selecting"
        if (updateFirmware.browse_file(u)) {
            // A package can still be refused while it is unpacked.
            if (_state !== "refused") {
                _file_ok = true
                if (folder !== undefined && folder !== "")
                    layoutInfor._firmware_folder = folder.toString()
                _setState("file_selected")
                _showUnplug()
            }
        } else if (updateCamera.check_browse_file(u)) {
            _cam_ok = true
            _setState("file_selected")
            _status_text = "Press CAM UPGRADE button to continue"
        } else if (_state !== "refused") {
            _state = "refused"
            _status_text = States.refusedText("only .hex, .zip and .bin files can be used")
        }
    }

    function upgrade() {
        messagesManager.requestSendHeartbeat(false)
        if (_module_mode) {
            messagesManager.sendModuleUpdateRequest()
            return
        }
        if (!_file_ok || _running)
            return
        if (_select === "browse_zip")
            _start(true)
        else if (_select === "browse_hex")
            _start(false)
    }

    function _start(zip) {
        _zip_flow = zip
        _note_due = false
        _note_shown = false
        _setFlags(true)
        _verifying = false
        _verify_progress = 0
        _setState("upgrading")
        _erase_text = States.eraseStartText(zip)
        _progress = 0
        if (zip)
            updateFirmware.nextZipButton()
        else
            updateFirmware.nextbutton()
    }

    function _finished() {
        _stopWatches()
        _verifying = false
        _setState("done")
        releaseNoteTimer.interval = _release_note_ms
        releaseNoteTimer.restart()
        if (_data._is_reset_gimbal_upgrade) {
            _enterReset(true)
        } else {
            // No restart by the reset lines: one custom heartbeat, on the normal port settings.
            serialConnection.change_parity_4_normal()
            messagesManager.sendHeartBeat_custom(0)
            _enterReset(false)
        }
    }

    function _enterReset(pulse) {
        _setState("reset")
        messagesManager.resetParamLength()
        messagesManager.flag_upgradeFirmwareOn()
        if (pulse) {
            serialConnection.reset_after_upgrade()
            serialConnection.set_portname(messagesManager.returnComportName())
            serialConnection.openSerialPort(true)
            serialConnection.change_parity_4_normal()
        }
        // Ask for the heartbeat and wait for it: only then is the gimbal back.
        messagesManager.requestHeartbeatStream()
        heartbeatWatch.timeout = _heartbeat_wait_ms
        heartbeatWatch.start()
    }

    function camUpgrade() {
        _progress = 0
        _cam_running = true
        _state = "binary_upgrading"
        _status_text = "Upgrading camera module..."
        serialConnection.reset_after_upgrade()
        serialConnection.set_portname(messagesManager.returnComportName())
        serialConnection.openSerialPort(true)
        serialConnection.change_parity_4_normal()
        messagesManager.requestSendHeartbeat(true)
        updateCamera.binary_upgrade_start()
    }

    function _camEnded() {
        _cam_running = false
        _cam_ok = false
    }

    Component.onCompleted: {
        _setState(serialConnection.get_serial_status() ? "select_file" : "no_serial_connect")
        updateCamera.getState_heartbeat()
        if (layoutInfor._is_auto_update) {
            layoutInfor._is_auto_update = false
            _path = layoutInfor._firmware_path
            updateFirmware.browse_hex(layoutInfor._firmware_path)
            _select = "browse_hex"
            _file_ok = true
            _setState("file_selected")
            _showUnplug()
        }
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

    Timer {
        id: eraseWatch
        interval: root._erase_watch_ms
        onTriggered: if (States.watchRestarts("init", root._erase_text, root._running)) updateFirmware.nextbutton()
    }
    Timer {
        id: infoWatch
        interval: root._info_watch_ms
        onTriggered: if (States.watchRestarts("info", root._erase_text, root._running)) updateFirmware.nextbutton()
    }
    Timer {
        id: upgradeWatch
        interval: root._upgrade_watch_ms
        onTriggered: {
            if (States.upgradeWatchGivesUp(root._progress, root._running)) {
                root._abandon(States.manualStatus("stalled"), "stalled")
                root._showUnplug()
            }
        }
    }
    // Nothing moved for a whole period while writing or verifying.
    Timer {
        id: stallWatch
        interval: root._stall_watch_ms
        onTriggered: if (root._running) root._abandon(States.manualStatus("stalled"), "stalled")
    }
    Timer {
        id: resetTimer
        interval: root._reset_ms
        onTriggered: {
            if (root._state === "reset_done") {
                root._state = "serial_reconnect"
                messagesManager.requestAllParams_mav2()
                if (!root._zip_flow)
                    mainDashboard.setting_checked()
                else
                    root._openZipInfo()
            }
        }
    }
    // The package's change log is due 9 s after the flash; it opens once the
    // gimbal is back and its parameters are being read again.
    property bool _note_due: false
    property bool _note_shown: false
    function _openZipInfo() {
        if (!_zip_flow || !_note_due || _note_shown || _state !== "serial_reconnect")
            return
        _note_shown = true
        usr_dialog_firmware_zipinfo._show_zip(_release_note, _profile_name, _profile_path)
    }
    Timer {
        id: releaseNoteTimer
        onTriggered: { root._note_due = true; root._openZipInfo() }
    }
    V_HeartbeatWatch {
        id: heartbeatWatch
        onArrived: {
            if (root._state !== "reset")
                return
            // The bars keep what was written and verified: success never shows 0 %.
            root._setState("reset_done")
            root._setFlags(false)
            mainWindow.startUpdateTimer()
            resetTimer.interval = root._reset_ms
            resetTimer.restart()
        }
        onMissed: {
            if (root._state === "reset")
                root._abandon(States.manualStatus("no_heartbeat"), "no_heartbeat")
        }
    }

    Connections {
        target: updateFirmware
        ignoreUnknownSignals: true
        function onSelectFirmware(name) { root._select = name }
        function onSig_ReleaseNoteZip(text) { root._release_note = text }
        function onSig_ProfileXml(name, path) { root._profile_name = name; root._profile_path = path }
        function onErase_memory_changed() { if (root._running) { root._erase_text = States.finishErasing; stallWatch.restart() } }
        function onProgressBarChanged() {
            if (!root._running)
                return
            root._progress = updateFirmware.progressBar
            stallWatch.restart()
        }
        function onProgressBarSuccess() {
            if (!root._running)
                return
            root._progress = 100
            root._erase_text = ""
        }
        function onError_sending_init() { if (root._running) eraseWatch.start() }
        function onError_info_command() {
            if (!root._running)
                return
            root._setState("flashing")
            infoWatch.start()
            stallWatch.restart()
        }
        function onUpgrading() {
            if (!root._running)
                return
            upgradeWatch.restart()
            stallWatch.restart()
        }
        function onVerifying() {
            if (!root._running)
                return
            root._verifying = true
            root._verify_progress = 0
            root._setState("verifying")
            stallWatch.restart()
        }
        function onVerifyProgressChanged() {
            if (!root._running)
                return
            root._verify_progress = updateFirmware.verifyProgress
            stallWatch.restart()
        }
        function onFinishUpgrading() { if (root._running) root._finished() }
        function onSig_flashFailed(reason) { if (root._running) root._abandon(States.failedText(reason), "failed") }
        function onSig_firmwareRefused(reason) {
            // Refused before anything was erased: the page takes another file.
            root._abandon(States.refusedText(reason), "refused")
            root._file_ok = false
        }
    }

    Connections {
        target: updateCamera
        ignoreUnknownSignals: true
        function onSig_binaryFw_CamState(present) { root._cam_present = present }
        function onSig_binaryFw_percent(p) { if (root._cam_running) root._progress = p }
        function onSig_binaryFw_Success() {
            if (!root._cam_running)
                return
            root._progress = 100
            root._status_text = States.cameraSuccessText()
            root._camEnded()
            // Said in a box: the page gives way to SETTINGS at once.
            usr_dialog_confirm_upgrade._show(States.cameraSuccessTitle(), States.cameraSuccessText(),
                                             layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)
            mainDashboard.setting_checked()
        }
        function onSig_binaryFw_error(code) {
            if (code === 0 || !root._cam_running)
                return
            root._camEnded()
            root._status_text = States.cameraErrorTitle()
            usr_dialog_confirm_upgrade._show(States.cameraErrorTitle(), States.cameraErrorText(code),
                                             layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width)
        }
        function onSig_binaryFw_fileError(message) {
            root._cam_ok = false
            root._state = "refused"
            root._status_text = States.refusedText(message)
        }
    }

    Connections {
        target: messagesManager
        ignoreUnknownSignals: true
        function onModuleUpdateProgressChanged() { if (root._module_mode) root._progress = messagesManager.moduleUpdateProgress }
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
            enabled: !root._running && !root._cam_running
            on_Click: fileDialog.open()
        }
        V_Button_Normal {
            objectName: "manualUpgrade"
            width: root._bw; height: root._u * 1.1
            _header: "UPGRADE"
            enabled: root._file_ok && !root._running && !root._cam_running
            on_Click: root.upgrade()
        }
        V_Button_Normal {
            objectName: "manualCamUpgrade"
            visible: root._cam_present
            width: root._bw; height: root._u * 1.1
            _header: "CAM UPGRADE"
            enabled: root._cam_ok && !root._running && !root._cam_running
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
            enabled: !root._running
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
        color: root._state === "failed" || root._state === "refused" || root._state === "stalled"
               || root._state === "no_heartbeat" ? layoutInfor._error_color : layoutInfor._text_white
        font.pixelSize: Math.max(8, root._u * 0.42)
    }
    Text {
        id: eraseLine
        objectName: "manualErase"
        anchors.top: statusLine.bottom
        anchors.topMargin: root._u * 0.1
        anchors.horizontalCenter: parent.horizontalCenter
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
