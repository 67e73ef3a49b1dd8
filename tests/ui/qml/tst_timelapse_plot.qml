import QtQuick 2.15
import QtTest 1.2
import Ostra.TimeLapse 1.0
import "qrc:/Helper"
import "qrc:/Components/TimeLapse"

// The drawing area's curves are MonotoneCurve's through the stops' tilt and
// pan points, sampled once per pixel of the area, and follow edits and resizes.
Item {
    width: 800; height: 500
    V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
    V_TimelapsePath { id: area; width: 600; height: 340 }

    TestCase {
        name: "TimeLapsePlot"
        when: windowShown

        function expectCurves(stops) {
            var tilt = MonotoneCurve.sampleCurve(stops.map(function (s) { return { x: s.x, y: s.tilt } }), area.w, area.h, area.count)
            var pan = MonotoneCurve.sampleCurve(stops.map(function (s) { return { x: s.x, y: s.pan } }), area.w, area.h, area.count)
            compare(area.tiltSamples.length, area.count)
            compare(area.panSamples.length, area.count)
            for (var i = 0; i < area.count; ++i) {
                fuzzyCompare(area.tiltSamples[i], tilt[i], 1e-9)
                fuzzyCompare(area.panSamples[i], pan[i], 1e-9)
            }
        }

        function test_follows_edits_and_size() {
            var stops = [{ x: 0, tilt: 150, pan: 20, limit: true }, { x: 250, tilt: 10, pan: 280, limit: false },
                         { x: 600, tilt: 300, pan: 150, limit: true }]
            area.stops = stops
            expectCurves(stops)
            // Through the end stops, at the area's two edges.
            compare(area.tiltSamples[0], 150)
            compare(area.panSamples[area.count - 1], 150)

            // An edit: a point moved.
            var moved = stops.slice()
            moved[1] = { x: 400, tilt: 200, pan: 40, limit: false }
            area.stops = moved
            expectCurves(moved)

            // No stops: both curves lie in the middle.
            area.stops = []
            for (var i = 0; i < area.count; ++i)
                compare(area.tiltSamples[i], area.h / 2)

            // A resize samples again, once per pixel of the new width.
            area.stops = moved
            area.width = 450
            area.height = 260
            compare(area.tiltSamples.length, 450)
            expectCurves(moved)
            area.width = 600
            area.height = 340
        }
    }
}
