import QtQuick 2.15
import Ostra 1.0
import "../Helper/CalibrationFlow.js" as Flow
import "../Helper/TuningRules.js" as Rules

// Auto-tune: motors check, confirmation, the run with its 10 s start watch,
// the result table and WRITE PARAM, or the failure.
V_Dialog_Base {
    id: root
    property var _flow: ({ state: "", started: false })
    property string _text: ""
    property var _labels: []
    property int _start_watch_ms: 10000
    property int _done_delay_ms: 2000
    property int _reboot_delay_ms: 500
    property int _reread_delay_ms: 5000
    readonly property string flowState: _flow.state
    readonly property var _results: Rules.autoTuneResults(Gimbal.debug.values)

    _height: layoutInfor._dialog_password_height
    _width: layoutInfor._dialog_password_width

    function _show_autotune() {
        _title = "AUTO TUNE"
        _enter(Flow.autoTuneOpen(gimbalSession.get_motor_status()))
        open()
    }

    function _event(e) {
        var n = Flow.autoTuneNext(_flow, e)
        if (n.state !== _flow.state)
            _enter(n)
        else
            _flow = n
    }

    function _enter(n) {
        _flow = n
        startWatch.stop(); doneDelay.stop()
        if (n.state === "motors_error") {
            _text = " WARNING AUTO TUNE \n\n ON motor before Press auto tune!"; _labels = ["YES", "CANCEL"]
        } else if (n.state === "confirm") {
            _text = "The gimbal will tune the stiffness and hold strength of all three motors.\n"
                  + "Calibrate the gyroscope first and keep the gimbal still during the process.\n Press OK to start..."
            _labels = ["OK", "CANCEL"]
        } else if (n.state === "processing") {
            _text = "Auto-Tune is running..."; _labels = ["STOP"]
            gimbalSession.setAutoTuneRunning(true)
            startWatch.interval = _start_watch_ms; startWatch.start()
        } else if (n.state === "done") {
            _text = "Auto-Tune success! Press WRITE PARAM to update new value or Press CANCEL"
            _labels = ["WRITE PARAM", "CANCEL"]
        } else if (n.state === "failed") {
            _text = "Auto-Tune failed. Please try again! "; _labels = ["EXIT"]
            gimbalSession.setAutoTuneRunning(false)
        } else if (n.state === "invalid") {
            _text = "Auto-Tune results are out of range.\nNothing was written. Please try again."; _labels = ["EXIT"]
        }
    }

    function _writeResults() {
        var values = _results
        if (!Rules.autoTuneResultsValid(values)) {
            _enter({ state: "invalid", started: false })
            return
        }
        for (var i = 0; i < Rules.autoTuneWrites.length; ++i)
            Gimbal.param(Rules.autoTuneWrites[i].name).write(Math.round(Number(values[i])))
        if (Number(Gimbal.param("VERSION_X").value) >= 7) {
            for (var j = 0; j < Rules.autoTuneWrites.length; ++j)
                gimbalSession.addParamIndexToQueue(Rules.autoTuneWrites[j].name)
            gimbalSession.startSendParamRequest()
            rebootDelay.interval = _reboot_delay_ms
            rebootDelay.start()
        } else {
            gimbalSession.requestAllParams()
        }
        gimbalSession.sendReboot_Payload()
        close()
    }

    function _choose(label) {
        if (label === "OK") {
            _event("ok")
        } else if (label === "STOP") {
            gimbalSession.runAutoTune(false)
            gimbalSession.setAutoTuneRunning(false)
            _event("stop")
        } else if (label === "WRITE PARAM") {
            _writeResults()
        } else {
            close()
        }
    }

    onClosed: { startWatch.stop(); doneDelay.stop() }

    Timer { id: startWatch; onTriggered: root._event("start_timeout") }
    Timer { id: doneDelay; interval: root._done_delay_ms; onTriggered: if (root._flow.state === "processing") root._enter({ state: "done", started: true }) }
    // These run on after the dialog closed.
    Timer { id: rebootDelay; onTriggered: { gimbalSession.sendRebootGimbal(); rereadDelay.interval = root._reread_delay_ms; rereadDelay.start() } }
    // A rebooted gimbal starts without the telemetry streams: ask again.
    Timer { id: rereadDelay; onTriggered: { gimbalSession.initDataStreamRequest(); gimbalSession.requestAllParams() } }

    Connections {
        target: gimbalSession
        function onSig_autoTuneStatus(status) {
            if (!root.isOpen || root._flow.state !== "processing")
                return
            var n = Flow.autoTuneNext(root._flow, status)
            // Success waits 2 s for the results to arrive in the debug stream.
            if (n.state === "done") {
                root._flow = { state: "processing", started: true }
                doneDelay.restart()
            } else if (n.state !== root._flow.state) {
                root._enter(n)
            } else {
                root._flow = n
            }
        }
    }

    V_DialogText {
        objectName: "autoTuneText"
        anchors.top: parent.top
        width: parent.width
        height: parent.height * (root._flow.state === "done" ? 0.25 : 0.65)
        text: root._text
    }
    V_BusyIndicator {
        running: root._flow.state === "processing"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: buttons.top
        anchors.bottomMargin: parent.height * 0.05
        width: parent.height * 0.16; height: width
    }
    // Results: a heading row of axes, then one labelled row per quantity.
    Column {
        id: table
        objectName: "autoTuneTable"
        visible: root._flow.state === "done"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.3
        spacing: parent.height * 0.03
        readonly property real _size: Math.max(8, layoutInfor.dialog_font_size * 0.75)
        readonly property real _label_width: parent.width * 0.34
        readonly property real _cell_width: parent.width * 0.17
        readonly property var _axes: ["TILT", "ROLL", "PAN"]
        Repeater {
            model: [{ label: "", key: "" }, { label: "STIFFNESS", key: "STIFFNESS", first: 0 },
                    { label: "HOLD STRENGTH", key: "HOLD", first: 3 }]
            Row {
                readonly property var _row: modelData
                objectName: "autoTuneRow_" + index
                Text {
                    objectName: "autoTuneRowLabel_" + index
                    width: table._label_width
                    text: _row.label
                    color: layoutInfor._text_cyan
                    font.pixelSize: table._size
                }
                Repeater {
                    model: table._axes
                    Text {
                        objectName: _row.key === "" ? "autoTuneHeading_" + modelData : "autoTune_" + _row.key + "_" + modelData
                        width: table._cell_width
                        horizontalAlignment: Text.AlignHCenter
                        text: _row.key === "" ? modelData : String(Rules.resultShown(root._results[_row.first + index]))
                        color: _row.key === "" ? layoutInfor._text_cyan : layoutInfor._text_white
                        font.pixelSize: table._size
                    }
                }
            }
        }
    }
    V_DialogButtons {
        id: buttons
        labels: root._labels
        // Room around "WRITE PARAM".
        buttonWidth: layoutInfor._width_unit_lv1 * 3.4
        onChosen: function (label) { root._choose(label) }
    }
}
