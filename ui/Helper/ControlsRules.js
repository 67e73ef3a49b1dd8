.pragma library
// The remote-control input screens as plain rules: which screen a gimbal's
// input type selects, when a menu entry asks before it takes over, the
// default type it writes, and which parameter (by name) each control of a
// screen edits.

var page = "qrc:/Screen/General/"

// types: the input types the entry stands for (selected by, and kept when
// opened); defaultType: written on opening over any other type (flagType in
// its place while the gimbal's mode flag is set); always: the default goes
// out even when the type is already one of its own; shown: has a menu entry;
// page: "" for an input without a screen of its own.
var entries = [
    { header: "SYNC", name: "SYNC", page: "", types: [7], defaultType: 7, always: true, shown: false, delayMs: 0 },
    { header: "SBUS", name: "SBUS", page: page + "Screen_Settings_Controls_Sbus.qml", types: [1, 13], defaultType: 1, always: false, shown: true, delayMs: 0 },
    { header: "SPKT", name: "SPEKTRUM", page: page + "Screen_Settings_Controls_Spektrum.qml", types: [5, 4], defaultType: 5, always: false, shown: true, delayMs: 0 },
    { header: "PPM", name: "PPM", page: page + "Screen_Settings_Controls_Ppm.qml", types: [6], defaultType: 6, always: true, shown: true, delayMs: 0 },
    // No menu entry: shown only for a gimbal whose input already is the joystick.
    { header: "JOYSTICK", name: "JOYSTICK", page: page + "Screen_Settings_Controls_Joystick.qml", types: [2], defaultType: 2, always: true, shown: false, delayMs: 0 },
    { header: "LB2", name: "LB2", page: page + "Screen_Settings_Controls_LB2.qml", types: [10, 11], defaultType: 10, always: false, shown: true, delayMs: 0 },
    { header: "HERELINK", name: "HERELINK", page: page + "Screen_Settings_Controls_Herelink.qml", types: [14], defaultType: 14, always: true, shown: true, delayMs: 500 },
    // Every type the MOD choices of the MAVLink screen set is its own, so
    // opening it never writes the default over one of them.
    { header: "MAVLINK", name: "MAVLINK", page: page + "Screen_Settings_Controls_Mavlink.qml", types: [15, 16, 17, 18, 19], defaultType: 15, always: false, shown: true, delayMs: 0, flagType: 17 }
]

function shownEntries() { return entries.filter(function (e) { return e.shown }) }

function entry(header) {
    for (var i = 0; i < entries.length; ++i)
        if (entries[i].header === header)
            return entries[i]
    return null
}

// An input type as a number; -1 while unknown.
function typeOf(inputType) {
    if (inputType === undefined || inputType === null || inputType === "")
        return -1
    var v = Number(inputType)
    return isFinite(v) && v >= 0 ? Math.floor(v) : -1
}

function owns(e, type) { return !!e && e.types.indexOf(typeOf(type)) >= 0 }

// The entry whose screen the gimbal's input type opens (a hidden one too, when
// it has a screen); "" when none does.
function entryForType(inputType) {
    for (var i = 0; i < entries.length; ++i)
        if (entries[i].page !== "" && owns(entries[i], inputType))
            return entries[i].header
    return ""
}

// Choosing an entry while connected asks first when the gimbal runs another input.
function needsQuestion(header, inputType, connected) {
    return connected === true && !owns(entry(header), inputType)
}

function question(header) {
    var e = entry(header)
    return e ? "Do you want to enable " + e.name + " ?" : ""
}

// What an entry writes to RADIO_TYPE on opening, as its parts ({ inputType,
// typeMode }), or null for nothing: only while connected and a change was
// asked for, never over one of its own types (unless it always writes), and
// keeping the gimbal's mode flag.
function defaultWrite(header, inputType, typeMode, connected, changeFlag) {
    var e = entry(header)
    if (!e || connected !== true || changeFlag !== true || typeOf(inputType) < 0)
        return null
    if (!e.always && owns(e, inputType))
        return null
    var flag = typeMode === true || Number(typeMode) === 1
    return { inputType: flag && e.flagType !== undefined ? e.flagType : e.defaultType, typeMode: flag }
}

// Receiver screens (SBUS, Spektrum, PPM) share their parameters: what a
// function's controls edit, by name; "" where the function has no such control.
var functions = ["MODE", "TILT", "ROLL", "PAN", "TILT SPEED", "PAN SPEED"]
var channelParams = { "MODE": "SBUS_MODE_CHAN", "TILT": "SBUS_PITCH_CHAN", "ROLL": "SBUS_ROLL_CHAN",
                      "PAN": "SBUS_YAW_CHAN", "TILT SPEED": "PITCH_D", "PAN SPEED": "YAW_D" }
var smoothParams = { "TILT": "RC_PITCH_LPF", "ROLL": "RC_ROLL_LPF", "PAN": "RC_YAW_LPF" }
var speedAngleParams = { "TILT": "RC_PITCH_MODE", "ROLL": "RC_ROLL_MODE" }
var deadZoneParams = { "TILT": "NPOLES_PITCH", "ROLL": "NPOLES_ROLL", "PAN": "NPOLES_YAW" }
// JOY_AXIS parts of the reverse switches.
var reverseParts = { "TILT": "tiltReverse", "ROLL": "rollReverse", "PAN": "panReverse" }

function pick(table, fn) { var n = table[fn]; return n === undefined ? "" : n }
function channelParam(fn) { return pick(channelParams, fn) }
function smoothParam(fn) { return pick(smoothParams, fn) }
function speedAngleParam(fn) { return pick(speedAngleParams, fn) }
function deadZoneParam(fn) { return pick(deadZoneParams, fn) }
function reversePart(fn) { return pick(reverseParts, fn) }

// The input kind switch of a receiver screen: the two RADIO_TYPE input types.
var kinds = {
    sbus: { left: "FASST", right: "SFHSS", leftType: 1, rightType: 13 },
    spektrum: { left: "10 BITS", right: "11 BITS", leftType: 5, rightType: 4 },
    lb2: { left: "SINGLE", right: "DUAL", leftType: 10, rightType: 11 }
}

// The channel value is shown only for a chosen channel (1-18).
function liveShown(channel) {
    var c = Number(channel)
    return channel !== undefined && channel !== null && isFinite(c) && c >= 1 && c <= 18
}

// Baud rates as offered, and as the gimbal keeps them (hundreds).
var baudRates = [921600, 460800, 230400, 115200, 57600, 38400, 19200, 14400, 9600]
function baudWire(rate) { return Math.round(Number(rate) / 100) }
function baudShown(value) { return Number(value) * 100 }
// The drop-down's entry for the rate a port holds, -1 when it is none of them.
function baudIndex(value) {
    var n = Number(value)
    return n > 0 ? baudRates.indexOf(baudShown(n)) : -1
}
// What the drop-down shows: its entry, a held rate it does not offer marked
// as such (never passed off as a choice), or "---" while unknown.
function baudText(value) {
    var n = Number(value)
    if (value === undefined || value === null || isNaN(n) || n <= 0)
        return "---"
    return baudIndex(n) >= 0 ? String(baudShown(n)) : baudShown(n) + " (NOT OFFERED)"
}

// MOUNTING choices.
var compIds = [154, 171, 172, 173, 174, 175]
var compIdNames = ["GIMBAL_COMPID", "GIMBAL_COMPID2", "GIMBAL_COMPID3", "GIMBAL_COMPID4", "GIMBAL_COMPID5", "GIMBAL_COMPID6"]
var mods = [{ text: "Default", value: 15 }, { text: "Airpeak", value: 16 }, { text: "Entire Viradari", value: 273 },
            { text: "Custom 1", value: 17 }, { text: "Custom 2", value: 18 }, { text: "Custom 3", value: 19 }]

function compIdIndex(value) { return value === undefined ? -1 : compIds.indexOf(Number(value)) }

// The MOD choice the gimbal's input shows; the mode flag means Entire Viradari.
function modIndex(inputType, typeMode) {
    if (typeMode === true || Number(typeMode) === 1)
        return 2
    var t = typeOf(inputType)
    for (var i = 0; i < mods.length; ++i)
        if (mods[i].value === t)
            return i
    return -1
}

// What the MOD drop-down shows: its entry, else the input the gimbal runs
// (named by the caller) marked as no choice of the list, or "---" while unknown.
function modText(inputType, typeMode, inputName) {
    var i = modIndex(inputType, typeMode)
    if (i >= 0)
        return mods[i].text
    var t = typeOf(inputType)
    if (t < 0)
        return "---"
    var name = inputName && inputName !== "..." ? String(inputName) : "TYPE " + t
    return name + " (NOT OFFERED)"
}
