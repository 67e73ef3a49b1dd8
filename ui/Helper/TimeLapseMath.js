.pragma library
// The time-lapse page's arithmetic: positions in the drawing area and the
// angles and times they stand for, the run's clock, and the settings with
// their limits.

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

// The gimbal's travel range of an axis in degrees, from its two limit
// parameters (either order; unknown values leave the drawing's full range),
// never beyond the drawing's own range of +/-full.
function travel(minParam, maxParam, full) {
    if (!minParam || !maxParam || !minParam.known || !maxParam.known)
        return { min: -full, max: full }
    var a = Number(minParam.value), b = Number(maxParam.value)
    var lo = Math.max(-full, Math.min(a, b)), hi = Math.min(full, Math.max(a, b))
    return lo < hi ? { min: lo, max: hi } : { min: -full, max: full }
}
function clamp(v, lo, hi) { return Math.min(hi, Math.max(lo, v)) }
// The vertical span (top y, bottom y) a point of an axis may take for its travel range.
function tiltSpan(range, h) { return { top: yFromTilt(range.max, h), bottom: yFromTilt(range.min, h) } }
function panSpan(range, h) { return { top: yFromPan(range.max, h), bottom: yFromPan(range.min, h) } }

// The read-out under the drawing: the pair being shown, or dashes when none is.
function readoutText(tilt, pan) {
    var known = function (v) { return v !== null && v !== undefined && !isNaN(Number(v)) }
    return "__ TILT: 0x" + (known(tilt) ? tilt : "---") + "   __ PAN: " + (known(pan) ? pan : "---")
}

// The curve through the points (a monotone cubic, sampled once per pixel and
// kept inside the area) is MonotoneCurve in C++, shared by the drawing area.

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
