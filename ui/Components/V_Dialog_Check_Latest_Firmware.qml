import QtQuick 2.15
import Ostra 1.0
import QtQuick.Controls 2.15

// Checks for the newest firmware of the connected gimbal and downloads it.
V_Dialog_Base {
    id: root
    objectName: "latestFirmwareDialog"
    property string _state: ""
    property int _system_id: 0
    property var _latest: []
    property string _notes: ""
    property int _progress: 0
    property string _failure: ""
    // Where UPGRADE leads (the dashboard's page change).
    signal upgradeRequested()

    _height: layoutInfor._dialog_password_height
    _width: layoutInfor._dialog_password_width

    function open_checking(systemId) {
        _system_id = Number(systemId)
        _go("checking")
        open()
    }

    function _go(state) {
        _state = state
        if (state === "checking") {
            _title = "Checking for latest firmware."
            _content = ""
            checkDelay.restart()
        } else if (state === "ask_4_download") {
            _title = "Your firmware was out of date."
            _content = "Latest firmware: " + _latest.join(".") + "\n\n " + _notes + "\n\nDo you want to download latest firmware ?"
        } else if (state === "checking_failed") {
            _title = "Checking done."
            _content = "Your firmware is up to date.\nPress EXIT to close."
        } else if (state === "checking_failed_no_internet") {
            _title = "Checking done."
            _content = "No internet connection.\nDouble check the Internet connection then try again."
        } else if (state === "checking_failed_server") {
            _title = "Checking done."
            _content = "The latest firmware could not be read from the release server.\nPress OK to try again."
        } else if (state === "downloading") {
            _title = "Downloading latest firmware"
            _content = ""
            _progress = 0
        } else if (state === "downloaded") {
            _title = "Latest firmware downloaded."
            _content = "The latest firmware now available in your PC\n\nPress UPGRADE to do upgrading.\nPress EXIT to close."
        } else if (state === "download_failed") {
            _title = "Download failed."
            _content = _failure + "\nPress OK to try again."
        }
    }

    function _download() {
        _go("downloading")
        autoUpdate.start_download()
    }

    Timer {
        id: checkDelay
        interval: 300
        onTriggered: if (root._state === "checking") autoUpdate.checkForRemoteUpdate(root._system_id)
    }
    // A release reply without a usable release ends no check by itself.
    Timer {
        id: answerWatch
        interval: 20000
        onTriggered: if (root._state === "checking") root._go("checking_failed_server")
    }

    Connections {
        target: root.isOpen ? autoUpdate : null
        function onSig_no_internet(status) { if (root._state === "checking") root._go("checking_failed_no_internet") }
        function onSig_checking_result(status) {
            if (root._state !== "checking")
                return
            // A failed query is not an up-to-date gimbal.
            if (!status)
                root._go("checking_failed_server")
            else
                answerWatch.restart()
        }
        function onSig_latest_ver(parts) { root._latest = Array.prototype.slice.call(parts) }
        function onSig_what_news(notes) {
            if (root._state !== "checking")
                return
            answerWatch.stop()
            root._notes = notes
            if (!Versions.isNewer(root._latest, Gimbal.firmwareVersion)) {
                root._go("checking_failed")
                return
            }
            root._go("ask_4_download")
            if (layoutInfor._firm_update_auto_down)
                root._download()
        }
        function onSig_downloadFileProgressChanged(value) { root._progress = value }
        function onSig_savefile_done() { if (root._state === "downloading") root._go("downloaded") }
        function onSig_firmware_path(path) { layoutInfor._firmware_path = path }
        function onSig_download_failed(reason) {
            if (root._state !== "downloading")
                return
            root._failure = reason
            root._go("download_failed")
        }
    }

    V_DialogText {
        objectName: "latestFirmwareText"
        anchors.fill: parent
        anchors.bottomMargin: parent.height * 0.3
        text: root._content
    }
    BusyIndicator {
        running: root._state === "checking" && root.isOpen
        visible: running
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -parent.height * 0.1
        height: parent.height * 0.25
        width: height
    }
    ProgressBar {
        id: progress
        objectName: "latestFirmwareProgress"
        visible: root._state === "downloading"
        anchors.centerIn: parent
        width: parent.width * 0.8
        height: Math.max(6, parent.height * 0.05)
        from: 0
        to: 100
        value: root._progress
        // The house colours: the done part bright on a dark track.
        background: Rectangle {
            color: layoutInfor._combobox_color
            border.color: layoutInfor._status_color
            radius: height / 2
        }
        contentItem: Item {
            Rectangle {
                width: progress.visualPosition * parent.width
                height: parent.height
                radius: height / 2
                color: layoutInfor._control_color
            }
        }
    }
    Text {
        objectName: "latestFirmwarePercent"
        visible: progress.visible
        anchors.top: progress.bottom
        anchors.topMargin: progress.height
        anchors.horizontalCenter: progress.horizontalCenter
        text: Math.round(root._progress) + " %"
        color: layoutInfor._text_white
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.35)
    }
    V_DialogButtons {
        labels: root._state === "checking" ? ["CANCEL"]
              : root._state === "ask_4_download" ? ["DOWNLOAD", "EXIT"]
              : root._state === "checking_failed_no_internet" || root._state === "checking_failed_server"
                || root._state === "download_failed" ? ["OK", "EXIT"]
              : root._state === "downloaded" ? ["UPGRADE", "EXIT"]
              : root._state === "downloading" ? [] : ["EXIT"]
        onChosen: function (label) {
            if (label === "DOWNLOAD") {
                root._download()
            } else if (label === "OK") {
                if (root._state === "download_failed")
                    root._download()
                else
                    root._go("checking")
            } else if (label === "UPGRADE") {
                layoutInfor._is_auto_update = true
                root.close()
                root.upgradeRequested()
            } else {
                checkDelay.stop()
                answerWatch.stop()
                root.close()
            }
        }
    }
}
