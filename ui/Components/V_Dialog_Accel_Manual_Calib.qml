import QtQuick 2.15
import "../Helper/CalibrationFlow.js" as Flow

// Six-position accelerometer calibration: the gimbal names the side it
// measures; the dialog draws and names that side, highlights it and shows
// which sides are done, and says when the gimbal reports a failure.
V_Dialog_Base {
    id: root
    property var _flow: Flow.sixOpen()
    readonly property string flowState: _flow.state
    property string _text: ""
    property string _progress: ""
    property var _labels: ["CANCEL", "OK"]
    // Without news from the gimbal for this long, the calibration counts as stuck.
    property int _timeout_ms: 180000
    readonly property var _sides: Flow.sixSides

    // Six drawings need more room than the other calibration dialogs.
    _height: layoutInfor._height_unit_lv1 * 10
    _width: layoutInfor._width_unit_lv1 * 18

    function _show(title, content) {
        _title = title; _content = content
        _enter(Flow.sixOpen())
        open()
    }

    function _sideText(side) {
        var d = _sides[side - 1]
        return "Side " + side + " of 6: " + d.title + "\n" + d.words + " Hold it still."
    }

    function _enter(n) {
        var was = _flow
        _flow = n
        if (n.state === "ask") {
            timeout.stop()
            _text = _content; _progress = ""; _labels = ["CANCEL", "OK"]
        } else if (n.state === "running") {
            if (was.state !== "running") {
                _labels = ["CANCEL"]
                gimbalSession.calibAccel_6pos()
            }
            // Each side reported restarts the watch: turning the gimbal takes the user time.
            if (was.state !== "running" || was.side !== n.side) {
                timeout.interval = _timeout_ms
                timeout.restart()
            }
            _text = n.side > 0 ? _sideText(n.side) : "Starting the calibration..."
            _progress = n.done + " of 6 sides done"
        } else if (n.state === "done") {
            timeout.stop()
            gimbalSession.requestAllParams()
            _text = "Calibration is Done !"; _progress = "6 of 6 sides done"; _labels = ["ACCEPT"]
        } else if (n.state === "failed") {
            timeout.stop()
            _text = "Calibration failed on side " + n.side + " (" + _sides[n.side - 1].title + ").\n"
                  + "Keep the gimbal still on each side and press OK to try again..."
            _progress = n.done + " of 6 sides done"
            _labels = ["CANCEL", "OK"]
        } else if (n.state === "timeout") {
            _text = "Calibration is Timeout !\nThe gimbal reported no progress. Press OK to try again..."
            _progress = n.done + " of 6 sides done"
            _labels = ["CANCEL", "OK"]
        }
    }

    function _event(e) {
        var n = Flow.sixNext(_flow, e)
        if (n !== _flow)
            _enter(n)
    }

    onClosed: { timeout.stop(); _flow = Flow.sixOpen() }

    Timer { id: timeout; onTriggered: root._event("timeout") }

    Connections {
        target: gimbalSession
        function onCalibImu_6Surfaces_FinishedChanged(code) {
            if (root.isOpen)
                root._event(Number(code))
        }
        function onIsSystemConnectedChanged(value) { if (!value) root.close() }
    }

    V_DialogText {
        id: text
        objectName: "manualCalibText"
        anchors.top: parent.top
        width: parent.width
        height: parent.height * 0.3
        text: root._text
    }
    Row {
        id: tiles
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: text.bottom
        spacing: parent.width * 0.012
        Repeater {
            model: 6
            V_Calib_Surface {
                objectName: "calibSurface_" + (index + 1)
                width: root.panel.width * 0.145
                height: root.panel.height * 0.36
                _number: index + 1
                _title: root._sides[index].title
                _view: root._sides[index].view
                _angle: root._sides[index].angle
                _state: root.isOpen ? Flow.sixSideState(root._flow, index + 1) : "waiting"
            }
        }
    }
    Text {
        objectName: "manualCalibProgress"
        anchors.top: tiles.bottom
        anchors.topMargin: parent.height * 0.02
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root._progress
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.7)
    }
    V_DialogButtons {
        labels: root._labels
        onChosen: function (label) {
            if (label === "OK")
                root._event("ok")
            else
                root.close()
        }
    }
}
