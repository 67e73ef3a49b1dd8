.pragma library
// The rules shared by the value-bound editors and switches: stepping,
// clamping and when to read a parameter back. Scaling between the shown and
// the written value is the parameter's own (GimbalParameter.write).

function clamp(value, min, max) {
    return Math.min(Math.max(value, min), max)
}

// Rounds to a number of decimals without binary noise (1.26, not 1.2599999).
function roundTo(value, digits) {
    var f = Math.pow(10, digits)
    return Math.round(Number(value) * f) / f
}

// One unit of the last shown decimal.
function stepOf(digits) { return 1 / Math.pow(10, digits) }

function step(value, digits, direction, min, max) {
    return clamp(roundTo(Number(value) + direction * stepOf(digits), digits), min, max)
}

// Single reads only for firmware x.y with x at least 6 and y at least 1;
// every other version gets a full read.
function readBackSingle(versionX, versionY) {
    return Number(versionX) >= 6 && Number(versionY) >= 1
}
