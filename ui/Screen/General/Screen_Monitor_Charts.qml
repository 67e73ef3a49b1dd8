import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/Readout.js" as Readout

// Deviation of each axis as a value and on one sweep chart that advances one
// pixel every 50 ms while the gimbal is connected.
Item {
    id: root
    objectName: "monitorCharts"
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property bool _connected: Gimbal.connected
    readonly property var _axes: [
        { t: "DELTA TILT", key: "tiltDelta", line: 1, color: "lime", name: "Tilt" },
        { t: "DELTA ROLL", key: "rollDelta", line: 3, color: "yellow", name: "Roll" },
        { t: "DELTA PAN", key: "panDelta", line: 5, color: "cyan", name: "Pan" }
    ]
    // The deviation of one axis; undefined while the gimbal has not told it.
    function delta(key) { return Gimbal.imu.known ? Gimbal.imu[key] : undefined }
    readonly property alias chart: chart
    // The readouts take their values with the chart's clock while it runs, so
    // that a window changes once per tick rather than also at every IMU frame.
    property var _shown: []
    function sample() { _shown = _axes.map(function (a) { return delta(a.key) }) }
    Component.onCompleted: sample()
    Connections {
        target: Gimbal.imu
        enabled: !monitorClock.running
        function onChanged() { root.sample() }
    }

    // The zero lines appear half a second after the page opens.
    property bool _armed: false
    Timer { interval: 500; running: true; onTriggered: root._armed = true }

    Repeater {
        model: root._axes
        Item {
            objectName: "delta" + modelData.name
            readonly property var _raw: root._shown[index]
            readonly property bool known: _raw !== undefined
            readonly property bool atLimit: known && Math.abs(_raw) >= 1
            readonly property string text: Readout.fixed(_raw, 3)
            x: 0
            y: root._u * (modelData.line - 0.75)
            width: root.width * 0.19
            height: root._u * 1.5
            Text {
                anchors.top: parent.top
                text: modelData.t
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, root._u * 0.36)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height * 0.52
                color: layoutInfor._combobox_color
                border.color: layoutInfor._status_color
                Text {
                    objectName: "deltaValue"
                    anchors.centerIn: parent
                    text: parent.parent.text
                    color: parent.parent.atLimit ? layoutInfor._error_color : layoutInfor._text_white
                    font.pixelSize: Math.max(7, root._u * 0.42)
                }
            }
        }
    }

    V_RealtimeChart {
        id: chart
        objectName: "monitorChart"
        x: root.width * 0.2
        width: root.width * 0.8
        height: root.height
        running: root._armed
        series: root._axes.map(function (a) {
            return { value: function () { return root.delta(a.key) }, zero: root._u * a.line, gain: 40, color: a.color }
        })
        Rectangle { anchors.fill: parent; color: "transparent"; border.color: layoutInfor._status_color; opacity: 0.5 }
    }
    Timer {
        id: monitorClock
        objectName: "monitorClock"
        interval: 50
        repeat: true
        running: root._connected && chart.running
        onTriggered: {
            root.sample()
            chart.tick()
        }
        onRunningChanged: root.sample()
    }

    Image {
        objectName: "chartsFullScreen"
        anchors.right: chart.right
        anchors.bottom: chart.top
        anchors.bottomMargin: root._u * 0.15
        height: root._u * 0.7
        width: height
        sourceSize: Qt.size(width, height)
        source: "qrc:/icons/fullscreen.svg"
        opacity: root._connected ? 1 : 0.4
        MouseArea {
            anchors.fill: parent
            onClicked: if (root._connected) mainWindow.chartsWindowShown = true
        }
    }
}
