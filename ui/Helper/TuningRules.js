.pragma library
.import "FirmwareVersion.js" as Version
// What the tuning and calibration screens show and offer, and the values
// they write, as plain functions of the value buffer's numbers. Parameters
// are named by their value-buffer slot; the screens look the name up.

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

function autoTuneOffered(model, fwX, fwY, fwZ, baseMode, serial, debug) {
    if (debug)
        return true
    return autoTuneModels.indexOf(Number(model)) >= 0
            && Version.compare(Version.gimbalParts(fwX, fwY, fwZ), "7.7.3") >= 0
            && Number(baseMode) === 0 && Number(serial) === 140
}

// The damping row is not offered on the model-170 pair.
function dampingShown(model, baseMode) {
    return !(Number(model) === 170 && Number(baseMode) === 170)
}

function gainLimits(debug) {
    return debug ? { min: -65535, max: 65535 } : { min: 0, max: 255 }
}

// Pan rotation limits exist only on model code 0x0D.
function panLimitsShown(model) { return Number(model) === 0x0D }

function ovalOffsetShown(fwMajor) { return Number(fwMajor) >= 7 }

// The oval offset is kept in tenths; the editor shows one decimal.
function ovalShown(slotValue) { return Number(slotValue) / 10 }
// The home offset is kept in tenths of a degree and written back in tenths.
function homeShown(slotValue) { return Number(slotValue) / 10 }
function homeWire(shown) { return Math.round(Number(shown) * 10) }

// Expert DEFAULT: parameter and value, in the order written.
var defaults = [
    { name: "GYRO_LPF", value: 5 }, { name: "YAW_I", value: 2 }, { name: "PITCH_POWER", value: 44 },
    { name: "ROLL_POWER", value: 32 }, { name: "YAW_POWER", value: 35 }, { name: "PITCH_P", value: 53 },
    { name: "ROLL_P", value: 33 }, { name: "YAW_P", value: 44 }, { name: "PITCH_I", value: 120 }
]

// The expert refresh reads these parameters one by one when the firmware
// answers single reads.
var expertRefreshNames = ["PITCH_POWER", "ROLL_POWER", "YAW_POWER", "PITCH_I"]

// Auto-tune results: the parameter slot written and the debug slot holding
// the result, stiffness then hold strength per axis.
var autoTuneWrites = [
    { slot: 19, from: 190 }, { slot: 20, from: 192 }, { slot: 21, from: 194 },
    { slot: 24, from: 191 }, { slot: 25, from: 193 }, { slot: 26, from: 195 }
]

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

function resultShown(v) {
    var n = Number(v)
    return isNaN(n) || n < 0 ? 0 : n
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
