.pragma library
// Module labels of the status bar. The mode, input and battery texts are the
// gimbal model's (Gimbal.mode.modeName, Gimbal.battery.text), shared with the
// command line.

// A module name as the gimbal reported it: a non-empty text; anything else
// (nothing reported yet) is no name.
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
