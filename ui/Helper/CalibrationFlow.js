.pragma library
// The steps of the calibration, auto-tune and home-search dialogs as plain
// transitions: next(state, event) gives the state that follows, or the same
// state when the event means nothing there. The dialogs draw the states and
// make the calls; these functions decide.

// IMU calibration (gyroscope or accelerometer).
// States: ask, running, done, failed, timeout. Events: ok, finished_ok,
// finished_failed, timeout.
function imuNext(state, event) {
    if (state === "ask" && event === "ok")
        return "running"
    if (state === "running") {
        if (event === "finished_ok") return "done"
        // A refused calibration is reported at once, not after the timeout.
        if (event === "finished_failed") return "failed"
        if (event === "timeout") return "timeout"
    }
    if ((state === "failed" || state === "timeout") && event === "ok")
        return "running"
    return state
}

// Motor calibration. States: ask, running (started false until the gimbal
// reports its busy bit), done, failed. A "finished" status counts only once
// the start was seen: before that the gimbal simply has not begun.
function motorNext(s, event) {
    var state = s.state, started = s.started
    if (state === "ask" && event === "ok")
        return { state: "running", started: false }
    if (state === "running") {
        if (event === "busy")
            return { state: "running", started: true }
        if (event === "finished" && started)
            return { state: "done", started: true }
        if (event === "timeout" || event === "no_start")
            return { state: "failed", started: started, reason: event }
    }
    if (state === "failed" && event === "ok")
        return { state: "running", started: false }
    return s
}

// Home search. States: ask, running, done, timeout. The search counts as
// done when the busy bit was seen and then cleared.
function homeNext(s, event) {
    var state = s.state, seen = s.seen
    if (state === "ask" && event === "ok")
        return { state: "running", seen: false }
    if (state === "running") {
        if (event === "busy")
            return { state: "running", seen: true }
        if (event === "idle" && seen)
            return { state: "done", seen: true }
        if (event === "timeout")
            return { state: "timeout", seen: seen }
    }
    return s
}

// Auto-tune. States: motors_check, motors_error, confirm, processing, done,
// failed. The processing state carries whether the gimbal confirmed the start.
function autoTuneOpen(motorsOn) {
    return { state: motorsOn ? "confirm" : "motors_error", started: false }
}

function autoTuneNext(s, event) {
    var state = s.state
    if (state === "confirm" && event === "ok")
        return { state: "processing", started: false }
    if (state !== "processing")
        return s
    if (event === "stop")
        return { state: "confirm", started: false }
    if (event === "tunning_start")
        return { state: "processing", started: true }
    if (event === "tunning_ok")
        return s.started ? { state: "done", started: true } : { state: "failed", started: false }
    if (event === "tunning_false")
        return { state: "failed", started: s.started }
    if (event === "start_timeout" && !s.started)
        return { state: "failed", started: false }
    return s
}

// Six-position accelerometer calibration. The gimbal reports the side it
// measures (1-6), 0 once all six are measured and 7 when a side failed.
// Until it has reported a side, 0 and 7 are what it said before the start
// (the failure code stays until the next start) and mean nothing.
// s: { state: ask|running|done|failed|timeout, side: 1-6 or 0, done: sides
// finished, started }. Events: "ok", "timeout" or a progress code (number).
var sixSides = [
    { title: "LEVEL", words: "Stand the gimbal upright on its base, on a level surface.", view: "side", angle: 0 },
    { title: "UPSIDE DOWN", words: "Turn the gimbal over: base up, top down.", view: "side", angle: 180 },
    { title: "LEFT SIDE DOWN", words: "Lay the gimbal on its left side.", view: "front", angle: 90 },
    { title: "RIGHT SIDE DOWN", words: "Lay the gimbal on its right side.", view: "front", angle: -90 },
    { title: "FRONT DOWN", words: "Tip the gimbal forward: camera side down.", view: "side", angle: 90 },
    { title: "BACK DOWN", words: "Tip the gimbal back: camera side up.", view: "side", angle: -90 }
]

function sixOpen() {
    return { state: "ask", side: 0, done: 0, started: false }
}

function sixNext(s, event) {
    if ((s.state === "ask" || s.state === "failed" || s.state === "timeout") && event === "ok")
        return { state: "running", side: 0, done: 0, started: false }
    if (s.state !== "running")
        return s
    if (event === "timeout")
        return { state: "timeout", side: s.side, done: s.done, started: s.started }
    var c = Number(event)
    if (typeof event === "string" || isNaN(c))
        return s
    if (c >= 1 && c <= 6)
        return { state: "running", side: c, done: Math.max(s.done, c - 1), started: true }
    if (!s.started)
        return s
    if (c === 0)
        return { state: "done", side: 0, done: 6, started: true }
    if (c === 7)
        return { state: "failed", side: s.side, done: s.done, started: true }
    return s
}

// What a side's tile shows: "done", "now", "failed" or "waiting".
function sixSideState(s, side) {
    if (s.state === "done" || side <= s.done)
        return "done"
    if (side === s.side)
        return s.state === "failed" ? "failed" : s.state === "running" ? "now" : "waiting"
    return "waiting"
}
