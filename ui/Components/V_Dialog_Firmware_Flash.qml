import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Helper/UpgradeStates.js" as States

// Flashes a catalogued image, trying the bootloader up to three times, then
// restarts the gimbal and waits for its heartbeat. The release-note variant
// also shows a release note on its own.
V_Dialog_Base {
    id: root
    property bool _release_variant: false
    property string _mode: ""
    // Where the flash stands: none, flash_init ... reset_success (or reset_failed).
    property string _st: ""
    property string _action: ""
    property string _note: ""
    property string _path: ""
    property string _version: ""
    property string _status: ""
    property string _erase_text: ""
    property int _progress: 0
    property int _retries: 0
    property bool _buttons_enabled: true
    property var _labels: ["CANCEL"]
    readonly property bool _flashing: ["flash_init", "flash_start", "flash_erase", "flash_erase_done", "flash_verify",
                                       "flash_repeat", "done", "reset"].indexOf(_st) >= 0

    property int _init_ms: 1000
    // A sync attempt counts as failed when the bootloader has not answered in this time.
    property int _sync_watch_ms: 10000
    property int _erase_watch_ms: 60000
    property int _doing_ms: 3000
    property int _heartbeat_wait_ms: 20000


    function _show_flash(mode, action, note, path, version) {
        _mode = mode
        _action = action === undefined ? "" : action
        _note = note === undefined ? "" : note
        _path = path === undefined ? "" : path
        _version = version === undefined ? "" : version
        _retries = 0
        _progress = 0
        _erase_text = ""
        _status = ""
        _buttons_enabled = true
        if (mode === "show_release") {
            _title = "CHANGE LOG !"
            _labels = ["CLOSE"]
        } else {
            _title = _release_variant ? "FIRMWARE !" : "FIRMWARE."
            _labels = ["CANCEL", _action]
        }
        _content = mode === "show_release" ? _note
                 : "Press UPGRADE or DOWNGRADE update \r\n firmware select. Press CANCEL exit."
        _height = layoutInfor._dialog_infor_height
        _width = layoutInfor._dialog_infor_width * 1.3
        _go("none")
        open()
    }
    function _show_release(note) { _show_flash("show_release", "", note, "", "") }

    function _setFlags(on) {
        _data._is_upgrading = on
        mainWindow.isWritingFirmware = on
    }

    function _go(s) {
        _st = s
        var t = States.flashStatus(s)
        if (t !== "")
            _status = t
        switch (s) {
        case "flash_init":
            _buttons_enabled = false
            messagesManager.requestSendHeartbeat(false)
            serialConnection.change_parity_4_upgrade()
            // A plain path: the backend takes it as is, whatever characters it holds.
            updateFirmware.browse_hex(_path)
            initTimer.interval = _init_ms
            initTimer.restart()
            break
        case "flash_start":
            _buttons_enabled = false
            _setFlags(true)
            _erase_text = "Erasing memory..."
            _progress = 0
            updateFirmware.nextbutton()
            break
        case "flash_erase":
            eraseWatch.interval = _erase_watch_ms
            eraseWatch.restart()
            break
        case "flash_erase_done":
            eraseWatch.stop()
            _erase_text = States.finishErasing
            break
        case "flash_repeat":
            Qt.callLater(_go, "flash_start")
            break
        case "done":
            eraseWatch.stop()
            Qt.callLater(_go, "reset")
            break
        case "reset":
            if (_data._is_reset_gimbal_upgrade)
                serialConnection.reset_after_upgrade()
            else
                messagesManager.sendHeartBeat_custom(0)
            // The gimbal is back only once it sends a heartbeat.
            serialConnection.change_parity_4_normal()
            messagesManager.requestHeartbeatStream()
            heartbeatWatch.timeout = _heartbeat_wait_ms
            heartbeatWatch.start()
            break
        case "reset_doing":
            // The bar keeps the written image's 100 % through the restart.
            mainWindow.startUpdateTimer()
            _setFlags(false)
            doingTimer.interval = _doing_ms
            doingTimer.restart()
            break
        case "reset_success":
        case "reset_failed":
            _buttons_enabled = true
            _labels = ["CANCEL", "DONE"]
            _setFlags(false)
            break
        }
    }

    // Any failure: stop the flasher, unlock, say why, and offer another try.
    function _fail(text) {
        updateFirmware.request_stop_flash(false)
        initTimer.stop(); syncWatch.stop(); eraseWatch.stop(); heartbeatWatch.stop(); doingTimer.stop()
        _setFlags(false)
        _erase_text = ""
        _st = "flash_false"
        _status = text
        _labels = ["CANCEL", "TRY_AGIAN"]
        _buttons_enabled = true
    }

    function _syncFailed() {
        updateFirmware.request_stop_flash(false)
        _retries += 1
        var next = States.afterSyncFailure(_retries)
        if (next === "flash_false")
            _fail("The bootloader did not answer after " + States.retryLimit + " attempts.")
        else
            _go(next)
    }

    function _afterFlash() {
        serialConnection.change_parity_4_normal()
        mainDashboard.setting_checked()
        messagesManager.resetParamLength()
        messagesManager.requestHeartbeatStream()
        messagesManager.initDataStreamRequest()
        mainDashboard.updateParams()
    }

    onClosed: { initTimer.stop(); syncWatch.stop(); eraseWatch.stop(); heartbeatWatch.stop(); doingTimer.stop(); _st = "" }

    Timer { id: initTimer; onTriggered: if (root._st === "flash_init") root._go("flash_start") }
    Timer { id: syncWatch; onTriggered: if (root._st === "flash_start") root._syncFailed() }
    Timer {
        id: eraseWatch
        onTriggered: if (root._st === "flash_erase" && root._erase_text !== States.finishErasing) root._syncFailed()
    }
    Timer { id: doingTimer; onTriggered: if (root._st === "reset_doing") root._go("reset_success") }
    V_HeartbeatWatch {
        id: heartbeatWatch
        onArrived: if (root._st === "reset") root._go("reset_doing")
        onMissed: if (root._st === "reset") root._go("reset_failed")
    }

    Connections {
        target: updateFirmware
        enabled: root._flashing
        ignoreUnknownSignals: true
        function onError_info_command() {
            syncWatch.stop()
            if (root._st === "flash_start")
                root._go("flash_erase")
        }
        function onErase_memory_changed() { root._go("flash_erase_done") }
        function onVerifying() { root._go("flash_verify") }
        function onProgressBarChanged() { root._progress = updateFirmware.progressBar }
        function onProgressBarSuccess() { root._progress = 100; root._erase_text = "" }
        // A stray byte before the acknowledge is not yet a failed attempt: the
        // attempt fails when no acknowledge follows within the watch.
        function onError_sending_init() {
            if (root._st === "flash_start" && !syncWatch.running) {
                syncWatch.interval = root._sync_watch_ms
                syncWatch.start()
            }
        }
        function onFinishUpgrading() { root._go("done") }
        function onSig_flashFailed(reason) { root._fail(States.failedText(reason)) }
        function onSig_firmwareRefused(reason) { root._fail(States.refusedText(reason)) }
    }

    // ---- layout ----
    Flickable {
        id: noteArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height * (root._mode === "show_release" ? 0.75 : 0.3)
        contentHeight: noteText.paintedHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        Text {
            id: noteText
            objectName: root._release_variant ? "releaseNoteText" : "flashNoteText"
            width: noteArea.width
            text: root._content
            wrapMode: Text.WordWrap
            horizontalAlignment: root._mode === "show_release" ? Text.AlignLeft : Text.AlignHCenter
            color: layoutInfor._text_white
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.7)
        }
    }
    Column {
        visible: root._mode !== "show_release"
        anchors.top: noteArea.bottom
        anchors.topMargin: parent.height * 0.04
        width: parent.width
        spacing: parent.height * 0.03
        Text {
            objectName: root._release_variant ? "releaseFlashStatus" : "flashStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root._status
            color: root._st === "flash_false" || root._st === "reset_failed" ? layoutInfor._error_color : layoutInfor._text_cyan
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.75)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root._erase_text
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: parent.width * 0.03
            height: layoutInfor._height_unit_lv1 * 0.45
            Rectangle {
                objectName: root._release_variant ? "releaseFlashProgress" : "flashProgress"
                property int value: root._progress
                width: root.panel.width * 0.6
                height: parent.height
                color: "transparent"
                border.color: layoutInfor._control_color
                Rectangle {
                    x: 1; y: 1
                    height: parent.height - 2
                    width: Math.max(0, (parent.width - 2) * Math.min(100, root._progress) / 100)
                    color: layoutInfor._control_color
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root._progress + " %"
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
            }
        }
    }
    V_DialogButtons {
        namePrefix: root._release_variant ? "release" : "flash"
        labels: root._labels
        buttonsEnabled: root._buttons_enabled
        onChosen: function (label) {
            if (label === "CLOSE") {
                root.close()
            } else if (label === "CANCEL") {
                if (root._st === "reset_success" || root._st === "reset_failed")
                    root._afterFlash()
                root.close()
            } else if (label === "DONE") {
                root._afterFlash()
                root.close()
            } else if (root._st === "none" || root._st === "flash_false") {
                root._retries = 0
                root._go("flash_init")
            }
        }
    }
}
