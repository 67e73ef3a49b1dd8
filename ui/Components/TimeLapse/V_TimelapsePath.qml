import QtQuick 2.15
import Ostra.TimeLapse 1.0
import "../../Helper/TimeLapseMath.js" as TL

// The time-lapse drawing area: the grid and its labels, the tilt (gray) and
// pan (green) curves through their points, the red time line, the selection
// band and, while a run goes, the white marker on the tilt sample played.
// Positions are in the surface: x from 0 to w, y from 0 (top) to h, between
// the vertical margins.
Item {
    id: root
    // Each stop holds one tilt and one pan point at the same x.
    property var stops: []
    property int checked: -1
    property bool running: false
    property real timeX: 0
    property int markerIndex: -1
    // The gimbal's travel range per axis, in degrees; drawn as lines with the
    // part beyond them shaded.
    property var tiltRange: ({ min: -90, max: 90 })
    property var panRange: ({ min: -180, max: 180 })
    readonly property real margin: TL.pathOffset
    readonly property real w: Math.max(1, width)
    readonly property real h: Math.max(1, height - 2 * margin)
    readonly property int count: Math.max(1, Math.round(w))
    // The curves' heights, one per pixel of width, from the plot below.
    readonly property alias tiltSamples: plot.tiltSamples
    readonly property alias panSamples: plot.panSamples

    signal addRequested(real x)
    signal pointPressed(int stop, int curve)
    signal pointMoved(int stop, int curve, real x, real y)
    signal pointReleased()

    function resample() { plot.resample() }

    // The grid and the two curves: sampled and painted again only when the
    // stops or the size change; the time line, the band and the marker move
    // above it without a repaint.
    CurvePlot {
        id: plot
        objectName: "timelapseCanvas"
        anchors.fill: parent
        margin: root.margin
        stops: root.stops
    }

    // Travel limits: the tilt's shade and lines in gray, the pan's lines in green.
    Repeater {
        model: [{ n: "tiltLimitMax", y: TL.yFromTilt(root.tiltRange.max, root.h), c: "#c0c0c0", t: "TILT MAX " + root.tiltRange.max, top: true },
                { n: "tiltLimitMin", y: TL.yFromTilt(root.tiltRange.min, root.h), c: "#c0c0c0", t: "TILT MIN " + root.tiltRange.min, top: false },
                { n: "panLimitMax", y: TL.yFromPan(root.panRange.max, root.h), c: "#00c000", t: "PAN MAX " + root.panRange.max, top: true },
                { n: "panLimitMin", y: TL.yFromPan(root.panRange.min, root.h), c: "#00c000", t: "PAN MIN " + root.panRange.min, top: false }]
        Item {
            objectName: modelData.n
            readonly property real limitY: modelData.y
            // Only a limit inside the drawing is one the gimbal has.
            visible: modelData.y > 0.5 && modelData.y < root.h - 0.5
            y: root.margin + modelData.y
            width: root.w
            Rectangle {
                // The side the gimbal cannot reach.
                visible: modelData.n.indexOf("tilt") === 0
                width: parent.width
                y: modelData.top ? -(root.margin + modelData.y) : 0
                height: modelData.top ? root.margin + modelData.y : root.height - root.margin - modelData.y
                color: Qt.rgba(1, 1, 1, 0.07)
            }
            Rectangle { width: parent.width; height: 1; color: modelData.c; opacity: 0.8 }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 4
                y: modelData.top ? 2 : -height - 2
                text: modelData.t
                color: modelData.c
                font.pixelSize: Math.max(7, root.margin * 0.55)
            }
        }
    }

    Rectangle {
        objectName: "selectionBand"
        visible: !root.running && root.checked >= 0 && root.checked < root.stops.length
        x: visible ? root.stops[root.checked].x - width / 2 : 0
        width: TL.bandWidth
        height: root.height
        color: Qt.rgba(0, 1, 1, 0.15)
    }
    Rectangle {
        objectName: "timeLine"
        x: root.timeX - width / 2
        width: 2
        height: root.height
        color: "red"
    }
    Rectangle {
        objectName: "playMarker"
        visible: root.running && root.markerIndex >= 0 && root.markerIndex < root.tiltSamples.length
        width: 12
        height: 12
        radius: 6
        color: "white"
        x: root.w * root.markerIndex / Math.max(1, root.tiltSamples.length - 1) - width / 2
        y: root.margin + (visible ? root.tiltSamples[root.markerIndex] : 0) - height / 2
        z: 3
    }

    MouseArea {
        objectName: "timelapseArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        enabled: !root.running
        onPressed: function (mouse) { root.addRequested(Math.min(root.w, Math.max(0, mouse.x))) }
    }

    Item {
        id: surface
        y: root.margin
        width: root.w
        height: root.h
        Repeater {
            model: root.stops.length * 2
            V_Curve_Point {
                readonly property int stop: index % root.stops.length
                readonly property int curve: index < root.stops.length ? 1 : 2
                readonly property var s: root.stops[stop]
                objectName: (curve === 1 ? "tiltPoint_" : "panPoint_") + stop
                // Where the two curves cross, the tilt point is the one taken.
                z: curve === 1 ? 2 : 1
                cx: s ? s.x : 0
                cy: s ? (curve === 1 ? s.tilt : s.pan) : 0
                limit: !!s && s.limit
                checked: stop === root.checked
                pointColor: curve === 1 ? "gray" : "#00ff00"
                movable: !root.running
                onPressedPoint: root.pointPressed(stop, curve)
                onMovedTo: function (x, y) { root.pointMoved(stop, curve, x, y) }
                onReleased: root.pointReleased()
            }
        }
    }
}
