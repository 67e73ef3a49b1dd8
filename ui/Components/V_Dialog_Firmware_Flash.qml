import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Helper/UpgradeStates.js" as States

// Flashes a catalogued image through the upgrade flow (which tries the
// bootloader up to three times, restarts the gimbal and waits for its
// heartbeat) and says which release it writes, with its notes. The
// release-note variant also shows a release note on its own.
V_Dialog_Base {
    id: root
    property bool _release_variant: false
    property string _mode: ""
    // "none" before the action, "flash" while this dialog's flash runs or has ended.
    property string _st: ""
    property string _action: ""
    property string _note: ""
    property string _path: ""
    property string _version: ""
    property string _refusal: ""
    readonly property bool _mine: _st === "flash"
    readonly property string _flow: _mine ? upgradeFlow.stateName : ""
    readonly property bool _flashing: _mine && upgradeFlow.busy
    readonly property bool _failed: _refusal !== "" || _flow === "failed" || _flow === "refused"
    readonly property string _status: _refusal !== "" ? _refusal
                                      : (_flow === "failed" || _flow === "refused" ? upgradeFlow.message : States.flashStatus(_flow))
    readonly property string _erase_text: States.eraseText(_flow, false)
    readonly property int _progress: _mine ? upgradeFlow.progress : 0
    readonly property bool _buttons_enabled: !_flashing
    readonly property var _labels: _mode === "show_release" ? ["CLOSE"]
                                   : _flow === "done" ? ["CANCEL", "DONE"]
                                   : _failed ? ["CANCEL", "TRY AGAIN"]
                                   : ["CANCEL", _action]

    function _show_flash(mode, action, note, path, version) {
        _mode = mode
        _action = action === undefined ? "" : action
        _note = note === undefined ? "" : note
        _path = path === undefined ? "" : path
        _version = version === undefined ? "" : version
        _refusal = ""
        _st = "none"
        if (mode === "show_release") {
            _title = "CHANGE LOG !"
            _content = _note
        } else {
            _title = _release_variant ? "FIRMWARE !" : "FIRMWARE."
            _content = States.flashDialogText(_action, _version, _note)
        }
        _height = _scaled(layoutInfor._dialog_infor_height * (mode === "show_release" ? 1 : 1.25), true)
        _width = _scaled(layoutInfor._dialog_infor_width * 1.3, false)
        open()
    }
    function _show_release(note) { _show_flash("show_release", "", note, "", "") }

    function _flash() {
        _refusal = ""
        _st = "flash"
        // A plain path: the backend takes it as is, whatever characters it holds.
        if (!upgradeFlow.choose(_path)) {
            _refusal = States.refusedText("the release has no firmware image")
            return
        }
        if (!upgradeFlow.canStart)
            return // refused when chosen: the flow says why
        upgradeFlow.start()
    }

    on_FlashingChanged: mainWindow.isWritingFirmware = _flashing

    onClosed: { if (upgradeFlow.busy && _mine) upgradeFlow.cancel(); _st = "" }

    // ---- layout ----
    Flickable {
        id: noteArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: parent.height * (root._mode === "show_release" ? 0.75 : 0.42)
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
            color: root._failed ? layoutInfor._error_color : layoutInfor._text_cyan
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
            if (label === "CLOSE" || label === "CANCEL") {
                root.close()
            } else if (label === "DONE") {
                mainDashboard.setting_checked()
                root.close()
            } else if (!root._flashing) {
                root._flash()
            }
        }
    }
}
