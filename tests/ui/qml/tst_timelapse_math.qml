import QtQuick 2.15
import QtTest 1.2
import Ostra.TimeLapse 1.0
import "qrc:/Helper/TimeLapseMath.js" as TL

// The time-lapse page's arithmetic: positions and angles, the curve (MonotoneCurve,
// the one the drawing area uses), the run clock, the settings.
TestCase {
    name: "TimeLapseMath"

    function test_tilt_and_pan_from_y_data() {
        return [
            { tag: "top", y: 0, h: 360, tilt: 90, pan: 180 },
            { tag: "middle", y: 180, h: 360, tilt: 0, pan: 0 },
            { tag: "bottom", y: 360, h: 360, tilt: -90, pan: -180 },
            { tag: "a quarter down", y: 100, h: 400, tilt: 45, pan: 90 },
            { tag: "rounded to hundredths", y: 1, h: 300, tilt: 89.4, pan: 178.8 },
            { tag: "odd height", y: 77, h: 333, tilt: 48.38, pan: 96.76 }
        ]
    }
    function test_tilt_and_pan_from_y(row) {
        compare(TL.tiltFromY(row.y, row.h), row.tilt)
        compare(TL.panFromY(row.y, row.h), row.pan)
        // And back: within the rounding.
        verify(Math.abs(TL.yFromTilt(row.tilt, row.h) - row.y) < 0.01 * row.h / 180 + 1e-9)
        verify(Math.abs(TL.yFromPan(row.pan, row.h) - row.y) < 0.01 * row.h / 360 + 1e-9)
    }

    function test_time_and_x_data() {
        return [
            { tag: "start", t: 0, d: 20000, w: 800, x: 0 },
            { tag: "half", t: 10000, d: 20000, w: 800, x: 400 },
            { tag: "end", t: 20000, d: 20000, w: 800, x: 800 },
            { tag: "one step", t: 100, d: 2000, w: 600, x: 30 },
            { tag: "no duration", t: 100, d: 0, w: 600, x: 0 }
        ]
    }
    function test_time_and_x(row) {
        compare(TL.xFromTime(row.t, row.d, row.w), row.x)
        if (row.d > 0)
            fuzzyCompare(TL.timeFromX(row.x, row.d, row.w), row.t, 1e-9)
    }

    function test_curve_data() {
        return [
            { tag: "two limit nodes, flat", pts: [{ x: 0, y: 150 }, { x: 600, y: 150 }], w: 600, h: 300 },
            { tag: "two limit nodes, sloped", pts: [{ x: 0, y: 0 }, { x: 600, y: 300 }], w: 600, h: 300 },
            { tag: "a peak", pts: [{ x: 0, y: 150 }, { x: 300, y: 10 }, { x: 600, y: 150 }], w: 600, h: 300 },
            { tag: "points out of order", pts: [{ x: 600, y: 100 }, { x: 0, y: 200 }, { x: 200, y: 290 }, { x: 400, y: 5 }], w: 600, h: 300 },
            { tag: "zigzag at the edges", pts: [{ x: 0, y: 0 }, { x: 100, y: 300 }, { x: 150, y: 0 }, { x: 200, y: 300 }, { x: 600, y: 0 }], w: 600, h: 300 },
            { tag: "200 points", pts: (function () { var p = []; for (var i = 0; i < 200; ++i) p.push({ x: i * 3, y: (i * 37) % 300 }); return p })(), w: 597, h: 300 }
        ]
    }
    function test_curve(row) {
        var s = MonotoneCurve.sampleCurve(row.pts, row.w, row.h)
        compare(s.length, Math.round(row.w), "one sample per pixel of width")
        for (var i = 0; i < s.length; ++i)
            verify(s[i] >= 0 && s[i] <= row.h, "sample " + i + " inside the area: " + s[i])
        // Sample x positions rise monotonically from 0 to w; the curve passes through every point.
        for (var k = 0; k < row.pts.length; ++k) {
            var p = row.pts[k]
            var one = MonotoneCurve.sampleCurve(row.pts, row.w, row.h, row.w + 1) // x = 0, 1, ..., w
            fuzzyCompare(one[Math.round(p.x)], p.y, 1e-6)
        }
    }
    function test_straight_line_between_two_nodes() {
        var s = MonotoneCurve.sampleCurve([{ x: 0, y: 0 }, { x: 100, y: 200 }], 100, 200, 101)
        for (var i = 0; i <= 100; ++i)
            fuzzyCompare(s[i], 2 * i, 1e-9)
    }
    function test_no_overshoot_between_points() {
        // Between two neighbours the curve stays within their heights.
        var pts = [{ x: 0, y: 100 }, { x: 50, y: 100 }, { x: 60, y: 250 }, { x: 200, y: 250 }]
        var s = MonotoneCurve.sampleCurve(pts, 200, 300, 201)
        for (var i = 0; i <= 200; ++i)
            verify(s[i] >= 100 - 1e-9 && s[i] <= 250 + 1e-9, "x " + i + ": " + s[i])
    }

    function test_run_clock_data() {
        return [
            { tag: "default 20 s", d: 20000, steps: 200 },
            { tag: "interval 1, length 2, 1 fps", d: 2000, steps: 20 },
            { tag: "one step", d: 100, steps: 1 }
        ]
    }
    function test_run_clock(row) {
        var t = 0, n = 0, r
        do { r = TL.nextTime(t, row.d); t = r.time; ++n } while (!r.done && n < 100000)
        compare(n, row.steps)
        compare(t, 0)
    }
    function test_sample_index() {
        compare(TL.sampleIndex(0, 2000, 600), 0)
        compare(TL.sampleIndex(1000, 2000, 600), 300)
        compare(TL.sampleIndex(1900, 2000, 600), 570)
        compare(TL.sampleIndex(2000, 2000, 600), 599)
        compare(TL.sampleIndex(50, 0, 600), 0)
    }

    function test_settings_data() {
        return [
            { tag: "plain", text: "20", ok: true, value: 20 },
            { tag: "decimal", text: "0.5", ok: true, value: 0.5 },
            { tag: "upper clamp", text: "5000", ok: true, value: 1000 },
            { tag: "exactly 1000", text: "1000", ok: true, value: 1000 },
            { tag: "zero", text: "0", ok: false, reason: "Must be more than 0." },
            { tag: "negative", text: "-5", ok: false, reason: "Must be more than 0." },
            { tag: "lone minus", text: "-", ok: false, reason: "Type a number." },
            { tag: "empty", text: "", ok: false, reason: "Type a number." }
        ]
    }
    function test_settings(row) {
        var r = TL.checkSetting(row.text)
        compare(r.ok, row.ok)
        if (row.ok)
            compare(r.value, row.value)
        else
            compare(r.reason, row.reason)
    }
    function test_typing_data() {
        return [
            { tag: "digits", text: "123", ok: true }, { tag: "minus", text: "-", ok: true },
            { tag: "negative", text: "-9999", ok: true }, { tag: "too long", text: "10000", ok: false },
            { tag: "letters", text: "1a", ok: false }, { tag: "decimal", text: "2.5", ok: true },
            { tag: "empty", text: "", ok: true }
        ]
    }
    function test_typing(row) { compare(TL.typingAccepted(row.text), row.ok) }

    function test_duration_and_photos() {
        compare(TL.durationMs(1, 20, 1), 20000)
        compare(TL.durationMs(1, 2, 1), 2000)
        compare(TL.durationMs(5, 10, 25), 1250000)
        compare(TL.totalPhotos(10, 25), 250)
    }

    function test_duration_text_data() {
        return [
            { tag: "zero", ms: 0, text: "00:00:00:00" }, { tag: "20 s", ms: 20000, text: "00:00:20:00" },
            { tag: "hundredths", ms: 1234, text: "00:00:01:23" }, { tag: "an hour and more", ms: 3723450, text: "01:02:03:45" }
        ]
    }
    function test_duration_text(row) { compare(TL.durationText(row.ms), row.text) }

    function test_travel_data() {
        var p = function (v) { return { known: true, value: v } }
        var unknown = { known: false, value: 0 }
        return [
            { tag: "the gimbal's own range", lo: p(-90), hi: p(45), full: 90, min: -90, max: 45 },
            { tag: "either order", lo: p(45), hi: p(-30), full: 90, min: -30, max: 45 },
            { tag: "beyond the drawing", lo: p(-200), hi: p(200), full: 180, min: -180, max: 180 },
            { tag: "unknown", lo: unknown, hi: p(45), full: 90, min: -90, max: 90 },
            { tag: "no range at all", lo: p(10), hi: p(10), full: 90, min: -90, max: 90 }
        ]
    }
    function test_travel(row) {
        var r = TL.travel(row.lo, row.hi, row.full)
        compare(r.min, row.min)
        compare(r.max, row.max)
    }

    function test_travel_span_keeps_points_inside() {
        var h = 400
        var span = TL.tiltSpan({ min: -90, max: 45 }, h)
        compare(span.top, 100)
        compare(span.bottom, 400)
        compare(TL.tiltFromY(TL.clamp(0, span.top, span.bottom), h), 45)
        var pan = TL.panSpan({ min: -135, max: 135 }, h)
        compare(TL.panFromY(TL.clamp(h, pan.top, pan.bottom), h), -135)
    }

    function test_readout() {
        compare(TL.readoutText(12.5, -30), "__ TILT: 0x12.5   __ PAN: -30")
        compare(TL.readoutText(null, null), "__ TILT: 0x---   __ PAN: ---")
    }
}
