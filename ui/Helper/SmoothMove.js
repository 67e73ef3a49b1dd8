.pragma library
// The points of a smooth move to a tilt/pan target, in degrees: the start
// point first, then one step per degree of the longer way (the last step
// shorter), the target last. Set-points go out in whole degrees: the angle
// command carries tilt in one signed byte, so hundredths would wrap.

function _round2(v) { return Math.round(Number(v) * 100) / 100 }

// A reported angle, or the fallback when none is known (-256, not a number).
function known(angle, fallback) {
    var v = Number(angle)
    if (angle === undefined || angle === null || typeof angle === "boolean" || isNaN(v) || v === -256)
        return fallback
    return v
}

function points(originTilt, originPan, tilt, pan) {
    var t0 = _round2(known(originTilt, tilt))
    var p0 = _round2(known(originPan, pan))
    var dt = tilt - t0
    var dp = pan - p0
    var steps = Math.floor(Math.max(Math.abs(dt), Math.abs(dp)) / 1) + 1
    var out = []
    for (var k = 0; k < steps; ++k)
        out.push({ tilt: t0 + dt * k / steps, pan: p0 + dp * k / steps })
    out.push({ tilt: tilt, pan: pan })
    return out
}

// Whole degrees for the command.
function setpoint(v) { return Math.round(Number(v)) }
