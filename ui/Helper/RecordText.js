.pragma library
// The replay page's texts and lists: sample times, the clock label, the
// sample lines, the totals, and the recording list handed to the store.

var sampleMs = 20

function _two(n) { return (n < 10 ? "0" : "") + n }

// Time of sampler tick k: minutes, seconds and milliseconds joined by ":",
// milliseconds below 100 with "00" before them (tick 1: 00:00:0020).
function timeText(k) {
    var t = sampleMs * k
    var ms = t % 1000
    var s = (t - ms) / 1000
    var m = Math.round((s - s % 60) / 60)
    s = s % 60
    return _two(m) + ":" + _two(s) + ":" + (ms < 100 ? "00" + ms : String(ms))
}

// The clock label after n tenths: minutes and seconds with two digits, then
// the tenths followed by "00"; after 99 minutes it starts again at 0.
function clockText(tenths) {
    var n = tenths % (100 * 600)
    var m = Math.floor(n / 600)
    var s = Math.floor(n / 10) % 60
    return _two(m) + ":" + _two(s) + ":" + (n % 10) + "00"
}

function _r2(v) { return Math.round(Number(v) * 100) / 100 }

function sampleLine(s) {
    return s.index + ". " + s.time + "  >> " + " T[" + _r2(s.tilt) + "] R[" + _r2(s.roll) + "] P[" + _r2(s.pan) + "]"
}

function lengthText(total) { return "Total length: " + (total * sampleMs / 1000) + " [s]" }
function pointsText(total) { return "Total points: " + total }
function currentText(position, total) { return "Current points: " + position + "/" + total }

// What the store writes: the interval, then index, time, tilt, roll, pan per sample.
function recordingList(samples) {
    var out = [sampleMs]
    for (var i = 0; i < samples.length; ++i) {
        var s = samples[i]
        out.push(s.index, s.time, s.tilt, s.roll, s.pan)
    }
    return out
}

// What the store read: groups of five texts; a trailing partial group is dropped.
function samplesFromLoaded(list) {
    var out = []
    for (var i = 0; i + 4 < list.length; i += 5)
        out.push({ index: parseInt(list[i], 10), time: String(list[i + 1]), tilt: Number(list[i + 2]),
                   roll: Number(list[i + 3]), pan: Number(list[i + 4]) })
    return out
}

// A file entry of the playlist: its name up to the first ".".
function fileLabel(name) {
    var at = String(name).indexOf(".")
    return at < 0 ? String(name) : String(name).slice(0, at)
}

// A name the save dialog accepts: some text, no "/" and not the separator "---".
function nameAccepted(name) {
    var n = String(name)
    return n.length > 0 && n.indexOf("/") < 0 && n.indexOf("---") < 0
}
