import QtQuick 2.15
import QtQuick.Controls 2.15

// Refreshes the local firmware catalogue of the connected model from the
// maker's release repositories.
V_Dialog_Base {
    id: root
    property int _model: 0
    property string _text: ""
    property var _labels: ["CANCEL", "OK"]
    property bool _buttons_enabled: true
    property bool _busy: false
    property bool _done: false
    property int _timeout_ms: 60000
    signal accepted()

    function _show_pull(model) {
        _model = model
        _title = "REFRESH firmware"
        _text = "REFRESH FIRMWARE \n\n The software will update the latest firmware list.\n Press OK to update..."
        _labels = ["CANCEL", "OK"]
        _buttons_enabled = true
        _busy = false
        _done = false
        _height = _scaled(layoutInfor._dialog_calib_height * 1.2, true)
        _width = _scaled(layoutInfor._dialog_calib_width, false)
        open()
    }

    function _start() {
        _busy = true
        _buttons_enabled = false
        _text = "Download firmware is running..."
        timeout.interval = _timeout_ms
        timeout.restart()
        firmwareList.downloadTheLastFourFirmwareVersion(_model, true)
    }

    function _fail(reason) {
        timeout.stop()
        _busy = false
        _text = reason !== undefined && reason !== "" ? reason
              : "The firmware server did not answer within " + Math.round(_timeout_ms / 1000) + " s. Check the internet connection, then try again."
        _labels = ["CANCEL", "RETRY"]
        _buttons_enabled = true
    }

    onClosed: { timeout.stop(); _busy = false }

    Timer { id: timeout; onTriggered: if (root._busy) root._fail() }

    Connections {
        target: firmwareList
        function onSig_downloadDone() {
            if (!root._busy)
                return
            timeout.stop()
            root._busy = false
            root._done = true
            root._text = "Download firmware is done !"
            root._labels = ["CANCEL", "ACCEPT"]
            root._buttons_enabled = true
            mainDashboard.updateParams()
        }
        function onSig_ErrorDownloadFirmware() { if (root._busy) root._fail("A release's firmware image could not be stored.") }
        function onSig_catalogueFailed(reason) { if (root._busy) root._fail(reason) }
    }

    V_DialogText {
        objectName: "pullText"
        anchors.fill: parent
        anchors.bottomMargin: parent.height * 0.35
        text: root._text
    }
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.3
        height: parent.height * 0.25
        width: height
        running: root._busy
        visible: running
    }
    V_DialogButtons {
        namePrefix: "pull"
        labels: root._labels
        buttonsEnabled: root._buttons_enabled
        onChosen: function (label) {
            if (label === "OK" || label === "RETRY")
                root._start()
            else if (label === "ACCEPT") {
                root.accepted()
                root.close()
            } else
                root.close()
        }
    }
}
