import QtQuick 2.15
import QtQuick.Controls 2.15

// The application-update dialog: checks the appcast, shows the installed and
// latest versions with the release notes, and downloads the new installer.
V_Dialog_Base {
    id: root
    property string _type: ""
    property string _state: ""
    property string _headline: "Watting check version"
    property string _installed: ""
    property string _latest: ""
    property string _changelog: ""
    property string _size_text: "Download"
    property string _time_text: ""
    property int _percent: 0
    property bool _upgrade_enabled: false
    property bool _buttons_enabled: true
    property bool _progress_shown: false
    property bool _panel_shown: false
    property string _error: ""
    property int _check_delay_ms: 500

    function _show_app(title, content, height, width, type, installed, latest) {
        _title = title; _content = content; _height = height; _width = width
        _type = type === undefined ? "" : type
        _state = "app_update"
        _headline = "Watting check version"
        _installed = installed === undefined ? "" : installed
        _latest = latest === undefined ? "" : latest
        _panel_shown = false
        _progress_shown = false
        _size_text = "Download"
        _time_text = ""
        _percent = 0
        _error = ""
        _upgrade_enabled = false
        _buttons_enabled = true
        checkTimer.step = 0
        checkTimer.interval = _check_delay_ms
        checkTimer.restart()
        open()
    }

    onClosed: checkTimer.stop()

    // 500 ms after opening the check, 500 ms later the versions.
    Timer {
        id: checkTimer
        property int step: 0
        onTriggered: {
            if (step === 0) {
                appUpdate.autoCheckForUpdates()
                step = 1
                restart()
            } else {
                appUpdate.checkVersion()
            }
        }
    }

    Connections {
        target: appUpdate
        ignoreUnknownSignals: true
        function onApp_title_label(title) {
            root._headline = title
            root._upgrade_enabled = true
            root._progress_shown = true
            appUpdate.checkVersion()
        }
        function onApp_is_the_latest(title) {
            root._headline = title
            root._upgrade_enabled = false
            root._progress_shown = false
            appUpdate.checkVersion()
        }
        function onApp_inforNew(isNew) { if (!isNew) { root._upgrade_enabled = false; root._progress_shown = false } }
        function onApp_inforVersion(installed, latest) { root._installed = installed; root._latest = latest }
        function onApp_inforChangelog(text) { root._changelog = text }
        function onApp_inforUpdatePercent(p) { root._percent = p }
        function onApp_inforCalculateSize(text) { root._size_text = text }
        function onApp_inforCalculateTime(text) { root._time_text = text }
        function onApp_inforVerifyFailed(reason) {
            root._error = reason
            root._buttons_enabled = true
            root._upgrade_enabled = false
        }
        function onApp_inforFailed(reason) {
            root._error = reason
            root._buttons_enabled = true
            root._upgrade_enabled = false
        }
    }

    Column {
        id: info
        width: parent.width
        spacing: parent.height * 0.02
        Text {
            objectName: "appUpdateHeadline"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root._headline
            color: layoutInfor._text_cyan
            font.bold: true
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.8)
        }
        Text {
            objectName: "appUpdateInstalled"
            text: "Current Version: " + root._installed
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.65)
        }
        Text {
            objectName: "appUpdateLatest"
            text: "Latest Version: " + root._latest
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.65)
        }
        Text {
            text: "Release Notes."
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.65)
        }
    }
    Flickable {
        id: notes
        anchors.top: info.bottom
        anchors.topMargin: parent.height * 0.02
        anchors.bottom: progressPanel.top
        anchors.bottomMargin: parent.height * 0.02
        width: parent.width
        contentHeight: notesText.paintedHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        Rectangle { anchors.fill: parent; color: layoutInfor._dialog_back_color; z: -1 }
        Text {
            id: notesText
            objectName: "appUpdateChangelog"
            width: notes.width
            padding: 4
            text: root._changelog
            wrapMode: Text.WordWrap
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
        }
    }
    Column {
        id: progressPanel
        anchors.bottom: buttons.top
        anchors.bottomMargin: parent.height * 0.03
        width: parent.width
        spacing: 2
        Text {
            objectName: "appUpdateError"
            visible: root._error !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: root._error
            color: layoutInfor._error_color
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
        }
        Text {
            objectName: "appUpdateSize"
            visible: root._progress_shown
            text: root._size_text
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
        }
        Row {
            visible: root._progress_shown && root._panel_shown
            spacing: parent.width * 0.03
            height: layoutInfor._height_unit_lv1 * 0.4
            Rectangle {
                objectName: "appUpdateProgress"
                width: progressPanel.width * 0.75
                height: parent.height
                color: "transparent"
                border.color: layoutInfor._control_color
                Rectangle {
                    x: 1; y: 1
                    height: parent.height - 2
                    width: Math.max(0, (parent.width - 2) * Math.min(100, root._percent) / 100)
                    color: layoutInfor._control_color
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root._percent + "%"
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.6)
            }
        }
        Text {
            visible: root._panel_shown
            text: root._time_text
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.55)
        }
    }
    V_DialogButtons {
        id: buttons
        namePrefix: "appUpdate"
        labels: ["UPGRADE", "CANCEL"]
        // CANCEL stays available during the download, so it can be stopped.
        disabledLabels: root._upgrade_enabled && root._buttons_enabled ? [] : ["UPGRADE"]
        onChosen: function (label) {
            if (label === "UPGRADE") {
                if (!root._upgrade_enabled || root._state !== "app_update")
                    return
                root._state = "app_update_process"
                root._panel_shown = true
                root._buttons_enabled = false
                root._error = ""
                appUpdate.onDownloadButtonClicked()
            } else {
                root.close()
                root._size_text = "Download"
                root._percent = 0
                appUpdate.closeDownload()
            }
        }
    }
}
