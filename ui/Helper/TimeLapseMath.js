.pragma library
// The time-lapse page's arithmetic: positions in the drawing area and the
// angles and times they stand for, the curve through the user's points, the
// run's clock, and the settings with their limits.

var stepMs = 100           // one path step
var pathOffset = 20        // vertical margin of the drawing area, px
var pointSize = 20         // a curve point's width and height, px
var bandWidth = 40         // the selection band

function round2(v) { return Math.round(v * 100) / 100 }

// The top of the area is tilt +90 and pan +180, its middle 0, its bottom -90 and -180.
function tiltFromY(y, h) { return round2(-180 / h * y + 90) }
function panFromY(y, h) { return round2(-360 / h * y + 180) }
function yFromTilt(tilt, h) { return (90 - tilt) * h / 180 }
function yFromPan(pan, h) { return (180 - pan) * h / 360 }
function xFromTime(t, duration, w) { return duration > 0 ? w / duration * t : 0 }
function timeFromX(x, duration, w) { return w > 0 ? x * duration / w : 0 }

// Points (centres, any order) sorted by x; points at the same x keep the first.
function _sorted(points) {
    var p = points.slice().sort(function (a, b) { return a.x - b.x })
    var out = []
    for (var i = 0; i < p.length; ++i)
        if (out.length === 0 || p[i].x > out[out.length - 1].x)
            out.push({ x: p[i].x, y: p[i].y })
    return out
}

// Tangents of a monotone cubic through the points (Fritsch-Carlson): the curve
// passes through every point, is smooth, and never overshoots between two
// neighbours, so it stays inside the area when the points do.
function _tangents(p) {
    var n = p.length
    var d = [], m = []
    for (var i = 0; i < n - 1; ++i)
        d.push((p[i + 1].y - p[i].y) / (p[i + 1].x - p[i].x))
    if (n === 2)
        return [d[0], d[0]]
    m.push(d[0])
    for (var k = 1; k < n - 1; ++k)
        m.push(d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2)
    m.push(d[n - 2])
    for (var j = 0; j < n - 1; ++j) {
        if (d[j] === 0) {
            m[j] = 0; m[j + 1] = 0
            continue
        }
        var a = m[j] / d[j], b = m[j + 1] / d[j]
        var s = a * a + b * b
        if (s > 9) {
            var t = 3 / Math.sqrt(s)
            m[j] = t * a * d[j]
            m[j + 1] = t * b * d[j]
        }
    }
    return m
}

// The curve's height at each of count evenly spaced x from 0 to w (one per
// pixel of width), clamped into 0..h. Before the first point and after the
// last the curve is flat.
function sampleCurve(points, w, h, count) {
    var p = _sorted(points)
    var n = count === undefined ? Math.max(1, Math.round(w)) : count
    var out = []
    var i
    if (p.length === 0) {
        for (i = 0; i < n; ++i)
            out.push(h / 2)
        return out
    }
    var m = p.length > 1 ? _tangents(p) : [0]
    var last = p.length - 1
    var firstX = p[0].x, lastX = p[last].x, firstY = p[0].y, lastY = p[last].y
    var seg = 0
    var x0 = p[0].x, y0 = p[0].y, x1 = last > 0 ? p[1].x : x0, y1 = last > 0 ? p[1].y : y0
    var dx = x1 - x0, m0 = m[0] * dx, m1 = (last > 0 ? m[1] : 0) * dx
    var step = n > 1 ? w / (n - 1) : 0
    for (i = 0; i < n; ++i) {
        var x = step * i
        var y
        if (x <= firstX) {
            y = firstY
        } else if (x >= lastX) {
            y = lastY
        } else {
            if (x > x1) {
                while (seg < last - 1 && x > p[seg + 1].x)
                    ++seg
                x0 = p[seg].x; y0 = p[seg].y; x1 = p[seg + 1].x; y1 = p[seg + 1].y
                dx = x1 - x0; m0 = m[seg] * dx; m1 = m[seg + 1] * dx
            }
            var t = (x - x0) / dx, t2 = t * t, t3 = t2 * t
            y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (3 * t2 - 2 * t3) * y1 + (t3 - t2) * m1
        }
        out.push(y < 0 ? 0 : (y > h ? h : y))
    }
    return out
}

// The height of the first sample within 2 px of x, or the middle when none is.
function heightAt(samples, w, x) {
    var n = samples.length
    for (var i = 0; i < n; ++i) {
        var sx = n > 1 ? w * i / (n - 1) : 0
        if (Math.abs(sx - x) <= 2)
            return samples[i]
    }
    return samples.length ? samples[Math.round(Math.min(Math.max(x / w, 0), 1) * (n - 1))] : 0
}

// The run's clock: the next time and whether the run is over.
function nextTime(time, duration) {
    if (time >= duration - stepMs)
        return { time: 0, done: true }
    return { time: time + stepMs, done: false }
}
function sampleIndex(time, duration, count) {
    if (duration <= 0)
        return 0
    return Math.min(count - 1, Math.max(0, Math.floor(count / duration * time)))
}

// Settings: interval (s), clip length (s) and clip rate (fps).
var settingMax = 1000
function durationMs(intervalS, lengthS, fps) { return intervalS * lengthS * fps * 1000 }
function totalPhotos(lengthS, fps) { return lengthS * fps }

// While typing: a number from -9999 to 9999 (or a lone "-") may stand in the field.
function typingAccepted(text) {
    if (text === "" || text === "-")
        return true
    if (!/^-?\d{1,4}(\.\d{0,2})?$/.test(text))
        return false
    return Math.abs(Number(text)) <= 9999
}

// On acceptance: a positive number, at most 1000. A refused value keeps the
// old one and says why; 0 or less would make a run of no length.
function checkSetting(text) {
    var v = Number(text)
    if (text === "" || text === "-" || isNaN(v))
        return { ok: false, value: 0, reason: "Type a number." }
    if (v <= 0)
        return { ok: false, value: 0, reason: "Must be more than 0." }
    if (v > settingMax)
        return { ok: true, value: settingMax, reason: "At most " + settingMax + "." }
    return { ok: true, value: v, reason: "" }
}

function _two(n) { return (n < 10 ? "0" : "") + n }

// A duration as hh:mm:ss:cc (hundredths).
function durationText(ms) {
    var cs = Math.floor(Math.max(0, ms) / 10)
    var h = Math.floor(cs / 360000)
    var m = Math.floor(cs / 6000) % 60
    var s = Math.floor(cs / 100) % 60
    return _two(h) + ":" + _two(m) + ":" + _two(s) + ":" + _two(cs % 100)
}
