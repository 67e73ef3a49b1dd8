import QtQuick 2.15
import QtQuick.Controls 2.15

// The application-update dialog: checks the appcast, shows the installed and
// latest versions with the release notes, and downloads the new installer.
V_Dialog_Base {
    id: root
    property string _type: ""
    // The flow lives in appUpdateFlow; the dialog shows it.
    readonly property string _state: appUpdateFlow.stateName
    readonly property string _headline: appUpdateFlow.message
    readonly property string _error: appUpdateFlow.error
    readonly property int _percent: appUpdateFlow.progress
    readonly property bool _panel_shown: _state === "downloading" || _state === "opening"
                                         || (_state === "failed" && appUpdateFlow.canDownload)
    readonly property bool _progress_shown: _state === "available" || _panel_shown

    function _show_app(title, content, height, width, type) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _type = type === undefined ? "" : type
        open()
        appUpdateFlow.check()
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
            text: "Current Version: " + appUpdateFlow.installedVersion
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.65)
        }
        Text {
            objectName: "appUpdateLatest"
            text: "Latest Version: " + appUpdateFlow.latestVersion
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
            text: appUpdateFlow.changelog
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
            text: appUpdateFlow.sizeText !== "" ? appUpdateFlow.sizeText : "Download"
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
            text: appUpdateFlow.timeText
            color: layoutInfor._text_gray
            font.pixelSize: Math.max(7, layoutInfor.dialog_font_size * 0.55)
        }
    }
    V_DialogButtons {
        id: buttons
        namePrefix: "appUpdate"
        // A failed step can be tried again here; CANCEL stays available during the download.
        labels: root._state === "failed" ? ["RETRY", "CANCEL"] : ["UPGRADE", "CANCEL"]
        disabledLabels: root._state === "failed" || appUpdateFlow.canDownload ? [] : ["UPGRADE"]
        onChosen: function (label) {
            if (label === "UPGRADE") {
                appUpdateFlow.download()
            } else if (label === "RETRY") {
                appUpdateFlow.retry()
            } else {
                appUpdateFlow.cancel()
                root.close()
            }
        }
    }
}
