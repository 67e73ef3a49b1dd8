.pragma library
.import Ostra 1.0 as Ostra
// What the tuning and calibration screens show and offer, and the values
// they write, as plain functions of the gimbal's values. Parameters
// are named as the catalogue names them.

var page = "qrc:/Screen/General/"

// The settings menu, left to right. CANLINK is never shown; MOTOR only for
// version-2 gimbals.
function menuEntries(isMavlinkV1) {
    var all = [
        { header: "STIFFNESS", page: page + "Screen_Settings_Stiffness.qml", shown: true },
        { header: "FOLLOW", page: page + "Screen_Settings_Follow.qml", shown: true },
        { header: "CONTROLS", page: page + "Screen_Settings_Controls.qml", shown: true },
        { header: "IMU", page: page + "Screen_Settings_Imu.qml", shown: true },
        { header: "CANLINK", page: page + "Screen_Settings_Canlink.qml", shown: false },
        { header: "ROTATION", page: page + "Screen_Settings_Rotation.qml", shown: true },
        { header: "MOTOR", page: page + "Screen_Settings_Motor.qml", shown: !isMavlinkV1 }
    ]
    return all.filter(function (e) { return e.shown })
}

var autoTuneModels = [0x22, 0x44, 0x08, 0x3A, 0x0B, 0x8A, 0xAA, 0xBA, 0xCA, 0x9B, 0xAE]

// The firmware that first runs auto-tune.
var autoTuneFirmware = "7.7.3"

// `firmware` is the gimbal's version ("x.y.z", empty while unknown).
function autoTuneOffered(model, firmware, baseMode, serial, debug) {
    if (debug)
        return true
    return autoTuneModels.indexOf(Number(model)) >= 0 && firmware !== ""
            && Ostra.Versions.compare(firmware, autoTuneFirmware) >= 0
            && Number(baseMode) === 0 && Number(serial) === 140
}

// The damping row is not offered on the model-170 pair.
function dampingShown(model, baseMode) {
    return !(Number(model) === 170 && Number(baseMode) === 170)
}

// Pan rotation limits exist only on model code 0x0D.
function panLimitsShown(model) { return Number(model) === 0x0D }

function ovalOffsetShown(fwMajor) { return Number(fwMajor) >= 7 }

// Expert DEFAULT: parameter and value, in the order written.
var defaults = [
    { name: "GYRO_LPF", value: 5 }, { name: "YAW_I", value: 2 }, { name: "PITCH_POWER", value: 44 },
    { name: "ROLL_POWER", value: 32 }, { name: "YAW_POWER", value: 35 }, { name: "PITCH_P", value: 53 },
    { name: "ROLL_P", value: 33 }, { name: "YAW_P", value: 44 }, { name: "PITCH_I", value: 120 }
]

// The expert refresh reads these parameters one by one when the firmware
// answers single reads.
var expertRefreshNames = ["PITCH_POWER", "ROLL_POWER", "YAW_POWER", "PITCH_I"]

// Auto-tune results: the parameter written and the controller's debug value
// (1-14) holding its result, stiffness then hold strength per axis.
var autoTuneWrites = [
    { name: "PITCH_P", debug: 9 }, { name: "ROLL_P", debug: 11 }, { name: "YAW_P", debug: 13 },
    { name: "PITCH_POWER", debug: 10 }, { name: "ROLL_POWER", debug: 12 }, { name: "YAW_POWER", debug: 14 }
]

// The results in autoTuneWrites' order, from the debug values (index 0 is
// value 1); an unreported value is undefined.
function autoTuneResults(debugValues) {
    return autoTuneWrites.map(function (w) { return debugValues ? debugValues[w.debug - 1] : undefined })
}

// A result is usable only strictly between 0 and 255; all six are checked,
// so a never-filled result (-256 or the cleared 0) writes nothing.
function autoTuneResultsValid(values) {
    if (!values || values.length !== autoTuneWrites.length)
        return false
    for (var i = 0; i < values.length; ++i) {
        var v = Number(values[i])
        if (isNaN(v) || !(v > 0 && v < 255))
            return false
    }
    return true
}

// Negative results show as 0; a result the gimbal never reported as "---".
function resultShown(v) {
    if (v === undefined || v === null || v === "")
        return "---"
    var n = Number(v)
    return isNaN(n) ? "---" : n < 0 ? 0 : Math.round(n)
}

// Pass-phrase dialog: the call made for each type on a right phrase or a
// cancel. kind "imu" is imuAccelAdvanceConfirm, "motor" motorPasswordConfirm.
function passPhraseAnswer(type, correct) {
    if (type === "imu_accel_advance")
        return { kind: "imu", arg: 0, status: correct }
    if (type === "imu_gyro_advance")
        return { kind: "imu", arg: 1, status: correct }
    if (type === "motor_calib")
        return { kind: "motor", arg: correct ? 1 : 0, status: correct }
    return null
}
