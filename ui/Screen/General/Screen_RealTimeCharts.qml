import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"

// The charts window's content: the raw-IMU update frequency and one sweep
// chart per axis with its largest, current and smallest deviation. The charts
// draw while `drawing` is on (the window is shown), all from one clock. The
// chosen rate holds only while the window is shown: the gimbal goes back to
// its normal raw-IMU rate when it closes.
Item {
    id: root
    objectName: "realTimeCharts"
    property bool drawing: false
    property int update_freq: 10
    readonly property int tickInterval: Math.round(1000 / update_freq)
    readonly property real _rowH: height / 4
    readonly property var _axes: [{ t: "DELTA TILT", key: "tiltDelta", name: "Tilt", color: "lime" },
                                  { t: "DELTA ROLL", key: "rollDelta", name: "Roll", color: "yellow" },
                                  { t: "DELTA PAN", key: "panDelta", name: "Pan", color: "cyan" }]
    // The deviation of one axis; NaN while the gimbal has not told it.
    function delta(key) { return Gimbal.imu.known ? Gimbal.imu[key] : NaN }

    function setFrequency(f) {
        var v = Math.max(1, Math.min(50, Math.round(Number(f))))
        update_freq = v
        if (drawing)
            gimbalSession.requestRAWIMUStream(Math.round(1000 / v))
    }
    onDrawingChanged: {
        if (drawing)
            gimbalSession.requestRAWIMUStream(tickInterval)
        else
            gimbalSession.requestNormalRAWIMUStream()
    }

    // Advances every chart; the current values beside them change with it,
    // so that the window draws once per tick.
    function tick() {
        for (var i = 0; i < charts.count; ++i) {
            var row = charts.itemAt(i)
            row.scale._shown = row.scale._value
            row.chart.tick()
        }
    }

    Timer {
        id: clock
        objectName: "chartsClock"
        interval: root.tickInterval
        repeat: true
        running: root.drawing
        onTriggered: root.tick()
    }

    Row {
        id: header
        x: root.width * 0.03
        height: root._rowH * 0.6
        spacing: root.width * 0.02
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "UPDATE FREQUENCY (1Hz - 50Hz)"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(8, root._rowH * 0.14)
        }
        P_Spinbox {
            id: freq
            objectName: "updateFrequency"
            anchors.verticalCenter: parent.verticalCenter
            height: root._rowH * 0.32
            width: height * 3.6
            from: 1
            to: 50
            _value: root.update_freq
            onValueModified: root.setFrequency(value)
        }
    }

    Repeater {
        id: charts
        model: root._axes
        Item {
            id: row
            objectName: "chartRow" + modelData.name
            readonly property alias chart: sweep
            readonly property alias scale: axis
            y: root._rowH * (0.6 + index * 1.1)
            width: root.width
            height: root._rowH
            V_RealtimeChart_Axis {
                id: axis
                objectName: "axis" + modelData.name
                x: root.width * 0.03
                width: root.width * 0.14
                anchors.verticalCenter: parent.verticalCenter
                _title: modelData.t
                _value: isNaN(root.delta(modelData.key)) ? 0 : root.delta(modelData.key)
                _font_size: Math.max(8, root._rowH * 0.12)
            }
            V_RealtimeChart {
                id: sweep
                objectName: "chart" + modelData.name
                x: root.width * 0.18
                width: root.width * 0.8
                height: row.height
                running: root.drawing
                series: [{ value: function () { return root.delta(modelData.key) }, zero: Math.round(row.height / 2),
                           gain: (row.height - 50) / 2, color: modelData.color }]
                Rectangle { anchors.fill: parent; color: "transparent"; border.color: layoutInfor._status_color; opacity: 0.5 }
            }
        }
    }
}
