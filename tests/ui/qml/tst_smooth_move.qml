import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/SmoothMove.js" as Move

// The smooth move's points: from where the gimbal is, one degree at a time, in degrees.
TestCase {
    name: "SmoothMove"

    function test_points_data() {
        return [
            { tag: "ten degrees up", t0: 0, p0: 0, t: 10, p: 0, count: 12, second: [10 / 11, 0] },
            { tag: "pan leads", t0: 0, p0: 0, t: 2, p: -30, count: 32, second: [2 / 31, -30 / 31] },
            { tag: "already there", t0: 5, p0: 5, t: 5, p: 5, count: 2, second: [5, 5] },
            { tag: "half a degree", t0: 0, p0: 0, t: 0.5, p: 0, count: 2, second: [0.5, 0] },
            { tag: "start rounded to hundredths", t0: 1.004, p0: 0, t: 3.0, p: 0, count: 4, second: [1 + 2 / 3, 0] },
            { tag: "no angle known yet", t0: -256, p0: -256, t: 20, p: 40, count: 2, second: [20, 40] }
        ]
    }
    function test_points(row) {
        var pts = Move.points(row.t0, row.p0, row.t, row.p)
        compare(pts.length, row.count)
        compare(pts[0].tilt, row.t0 === -256 ? row.t : Math.round(row.t0 * 100) / 100, "starts where the gimbal is")
        fuzzyCompare(pts[1].tilt, row.second[0], 1e-9)
        fuzzyCompare(pts[1].pan, row.second[1], 1e-9)
        compare(pts[pts.length - 1].tilt, row.t)
        compare(pts[pts.length - 1].pan, row.p)
        for (var i = 1; i < pts.length; ++i)
            verify(Math.abs(pts[i].tilt - pts[i - 1].tilt) <= 1 + 1e-9 && Math.abs(pts[i].pan - pts[i - 1].pan) <= 1 + 1e-9,
                   "steps of at most one degree")
    }

    function test_setpoints_are_degrees_data() {
        return [{ tag: "10", v: 10, sp: 10 }, { tag: "-10", v: -10, sp: -10 }, { tag: "45.4", v: 45.4, sp: 45 },
                { tag: "-89.6", v: -89.6, sp: -90 }, { tag: "0.4", v: 0.4, sp: 0 }]
    }
    function test_setpoints_are_degrees(row) {
        compare(Move.setpoint(row.v), row.sp)
        // Whole degrees fit the command's signed tilt byte for the whole travel.
        verify(Move.setpoint(row.v) >= -128 && Move.setpoint(row.v) <= 127)
    }
}
