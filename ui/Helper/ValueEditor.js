.pragma library
// The rules shared by the value-bound editors and switches: scaling of the
// written value, stepping, clamping and when to read a parameter back.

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

// The integer sent for a horizontal editor: value x 10^digits, and the
// gimbal counts channels from 0 where the screens count from 1.
function horizontalWireValue(value, digits, isChannel) {
    var v = Math.round(Number(value) * Math.pow(10, digits))
    return isChannel ? v - 1 : v
}

function verticalWireValue(value, x10) {
    return x10 ? Number(value) * 10 : Number(value)
}

// Single reads only for firmware x.y with x at least 6 and y at least 1;
// every other version gets a full read.
function readBackSingle(versionX, versionY) {
    return Number(versionX) >= 6 && Number(versionY) >= 1
}

// Typed text the horizontal editor accepts: a number between -9999 and 9999, or "-".
function acceptsHorizontalText(text) {
    if (text === "-" || text === "")
        return true
    if (text.length > 10 || !/^-?\d*\.?\d*$/.test(text))
        return false
    var v = Number(text)
    return !isNaN(v) && v >= -9999 && v <= 9999
}

function acceptsVerticalText(text, min, max) {
    if (text === "-" || text === "")
        return true
    if (!/^-?\d+$/.test(text))
        return false
    var v = Number(text)
    return v >= min && v <= max
}

function formatValue(value, digits) {
    var v = Number(value)
    return isNaN(v) ? "NaN" : v.toFixed(digits)
}
