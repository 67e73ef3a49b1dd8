.pragma library
// Texts of the status bar, from the values in the buffer.

var _rcTexts = { 1: "SBUS", 2: "JOYSTICK", 3: "PC", 4: "SPKT", 5: "SPKT", 6: "PPM", 7: "SYNC",
                 8: "CALIB", 9: "TLAP", 10: "LB2", 11: "LB2", 12: "SYNC", 13: "SBUS",
                 14: "HERELINK", 15: "MAVLINK", 16: "...", 17: "..." }

function modeText(mode) {
    switch (Number(mode)) {
    case 1: return "LOCK"
    case 2: return "FOLLOW"
    case 3: return "MAPPING"
    default: return "---"
    }
}

function rcText(type) {
    var t = Number(type)
    return _rcTexts.hasOwnProperty(t) ? _rcTexts[t] : "..."
}

// Volts, or millivolts above 1000; "-.---" until a plausible value is known.
function batteryText(raw) {
    var v = Number(raw)
    if (raw === undefined || raw === null || typeof raw === "boolean" || isNaN(v))
        return "-.---"
    var volts = Math.round(v) > 1000 ? v / 1000 : v
    volts = Math.round(volts * 100) / 100
    if (!(volts > 5))
        return "-.---"
    return String(volts)
}

// A module name from the buffer: a non-empty text; -256 (nothing yet) and
// other numbers are no name.
function _moduleName(v) {
    return (typeof v === "string" && v.length > 0) ? v : ""
}

function imuLabel(moduleName, imuError, imuType) {
    var name = _moduleName(moduleName)
    if (name !== "")
        return name
    if (imuError === true) {
        if (Number(imuType) === 1 && typeof imuType !== "boolean")
            return "BMI"
        if (Number(imuType) === 0 && typeof imuType !== "boolean")
            return "ICM"
    }
    return "IMU"
}

function encoderLabel(moduleName) {
    var name = _moduleName(moduleName)
    return name !== "" ? name : "ENCODER"
}

// An error flag is shown as bad only when the gimbal reported it.
function isGood(errorFlag) { return errorFlag !== true }
