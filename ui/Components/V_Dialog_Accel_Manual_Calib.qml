import QtQuick 2.15
import "../Helper/CalibrationFlow.js" as Flow

// Six-position accelerometer calibration: the gimbal names the face it
// measures; each tile shows waiting, now or done.
V_Dialog_Base {
    id: root
    property string _flow: ""
    property int _faces_done: 0
    property int _current_face: 0
    property string _text: ""
    property var _labels: ["CANCEL", "OK"]
    property int _timeout_ms: 180000
    readonly property var _face_names: ["SIDE 1", "SIDE 2", "SIDE 3", "SIDE 4", "SIDE 5", "SIDE 6"]

    _height: layoutInfor._dialog_manual_accel_height
    _width: layoutInfor._dialog_manual_accel_width

    function _show(title, content) {
        _title = title; _content = content
        _enter("ask")
        open()
    }

    function _enter(state) {
        _flow = state
        timeout.stop()
        if (state === "ask") {
            _faces_done = 0; _current_face = 0
            _text = _content; _labels = ["CANCEL", "OK"]
        } else if (state === "running") {
            _faces_done = 0; _current_face = 0
            _text = "Place the gimbal as the highlighted position shows and hold it still..."
            _labels = ["CANCEL"]
            timeout.interval = _timeout_ms; timeout.start()
            messagesManager.calibAccel_6pos()
        } else if (state === "done") {
            _current_face = 0
            messagesManager.requestAllParams()
            _text = "Calibration is Done !"; _labels = ["ACCEPT"]
        } else if (state === "timeout") {
            _text = "Calibration is Timeout !"; _labels = ["CANCEL", "OK"]
        }
    }

    onClosed: { timeout.stop(); _flow = "" }

    Timer { id: timeout; onTriggered: if (root._flow === "running") root._enter("timeout") }

    Connections {
        target: messagesManager
        function onCalibImu_6Surfaces_FinishedChanged(code) {
            if (!root.isOpen || root._flow !== "running")
                return
            root._faces_done = Flow.sixFacesDone(code, root._faces_done)
            root._current_face = Number(code) >= 1 && Number(code) <= 6 ? Number(code) : 0
            if (root._faces_done === 6)
                root._enter("done")
        }
        function onIsSystemConnectedChanged(value) { if (!value) root.close() }
    }

    V_DialogText {
        objectName: "manualCalibText"
        anchors.top: parent.top
        width: parent.width
        height: parent.height * 0.25
        text: root._text
    }
    Grid {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.27
        columns: 6
        spacing: parent.width * 0.015
        Repeater {
            model: 6
            V_Calib_Surface {
                objectName: "calibSurface_" + index
                width: root.panel.width * 0.13
                height: root.panel.height * 0.3
                _header: root._face_names[index]
                _done: index < root._faces_done
                _current: root._current_face === index + 1
            }
        }
    }
    V_DialogButtons {
        labels: root._labels
        onChosen: function (label) {
            if (label === "OK")
                root._enter("running")
            else
                root.close()
        }
    }
}
