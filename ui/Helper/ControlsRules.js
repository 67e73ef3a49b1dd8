.pragma library
.import "JoyAxisBits.js" as Joy
// The remote-control input screens as plain rules: which menu entry a
// gimbal's input type selects, when an entry asks before it takes over, the
// default type it writes, the channel layout of each receiver screen and the
// reverse switches' JOY_AXIS edit.

var page = "qrc:/Screen/General/"

// types: the input types the entry stands for (selected by, and kept when
// opened); defaultType: written on opening over any other type; always: the
// default goes out even when the type is already one of its own.
var entries = [
    { header: "SYNC", name: "SYNC", page: page + "Screen_Settings_Controls_Sync.qml", types: [7], defaultType: 7, always: true, shown: false, delayMs: 0 },
    { header: "SBUS", name: "SBUS", page: page + "Screen_Settings_Controls_Sbus.qml", types: [1, 13], defaultType: 1, always: false, shown: true, delayMs: 0 },
    { header: "SPKT", name: "SPEKTRUM", page: page + "Screen_Settings_Controls_Spektrum.qml", types: [5, 4], defaultType: 5, always: false, shown: true, delayMs: 0 },
    { header: "PPM", name: "PPM", page: page + "Screen_Settings_Controls_Ppm.qml", types: [6], defaultType: 6, always: true, shown: true, delayMs: 0 },
    { header: "JOYSTICK", name: "JOYSTICK", page: page + "Screen_Settings_Controls_Joystick.qml", types: [2], defaultType: 2, always: true, shown: false, delayMs: 0 },
    { header: "LB2", name: "LB2", page: page + "Screen_Settings_Controls_LB2.qml", types: [10, 11], defaultType: 10, always: false, shown: true, delayMs: 0 },
    { header: "HERELINK", name: "HERELINK", page: page + "Screen_Settings_Controls_Herelink.qml", types: [14], defaultType: 14, always: true, shown: true, delayMs: 500 },
    // Every type the MOD choices of the MAVLink screen set is its own, so
    // opening it never writes the default over one of them.
    { header: "MAVLINK", name: "MAVLINK", page: page + "Screen_Settings_Controls_Mavlink.qml", types: [15, 16, 17, 18, 19], defaultType: 15, always: false, shown: true, delayMs: 0, flagDefault: 273 }
]

function shownEntries() { return entries.filter(function (e) { return e.shown }) }

function entry(header) {
    for (var i = 0; i < entries.length; ++i)
        if (entries[i].header === header)
            return entries[i]
    return null
}

// The input type of RADIO_TYPE's slot: its low 8 bits; -1 while unknown.
function typeOf(slotValue) {
    var v = Number(slotValue)
    if (!isFinite(v) || v === -256 || v < 0)
        return -1
    return Math.floor(v) & 0xFF
}

function owns(e, type) { return !!e && e.types.indexOf(type) >= 0 }

// The shown entry the gimbal's type selects; "" when none does.
function entryForType(slotValue) {
    var t = typeOf(slotValue)
    var shown = shownEntries()
    for (var i = 0; i < shown.length; ++i)
        if (owns(shown[i], t))
            return shown[i].header
    return ""
}

// Choosing an entry while connected asks first when the gimbal runs another input.
function needsQuestion(header, slotValue, connected) {
    return connected === true && !owns(entry(header), typeOf(slotValue))
}

function question(header) {
    var e = entry(header)
    return e ? "Do you want to enable " + e.name + " ?" : ""
}

// The RADIO_TYPE an entry writes on opening, or -1 for none: only while
// connected and a change was asked for, never over one of its own types
// (unless it always writes), and with the mode flag of slot 202 carried in bit 8.
function defaultWrite(header, slotValue, modeFlag, connected, changeFlag) {
    var e = entry(header)
    if (!e || connected !== true || changeFlag !== true)
        return -1
    if (!e.always && owns(e, typeOf(slotValue)))
        return -1
    if (Number(modeFlag) === 1)
        return e.flagDefault !== undefined ? e.flagDefault : (256 | e.defaultType)
    return e.defaultType
}

// Receiver screens (SBUS, Spektrum, PPM): the slots of each function.
var functions = ["MODE", "TILT", "ROLL", "PAN", "TILT SPEED", "PAN SPEED"]
var layouts = {
    sbus:     { "TILT SPEED": 59, "MODE": 61, "PAN SPEED": 63, "TILT": 65, "ROLL": 69, "PAN": 73,
                smooth: { "TILT": 67, "ROLL": 71, "PAN": 75 }, speedAngle: { "TILT": 68, "ROLL": 72 } },
    ppm:      { "TILT SPEED": 103, "MODE": 105, "PAN SPEED": 107, "TILT": 109, "ROLL": 113, "PAN": 117,
                smooth: { "TILT": 111, "ROLL": 115, "PAN": 119 }, speedAngle: { "TILT": 112, "ROLL": 116 } },
    spektrum: { "TILT SPEED": 78, "MODE": 81, "PAN SPEED": 84, "TILT": 87, "ROLL": 92, "PAN": 97,
                smooth: { "TILT": 90, "ROLL": 95, "PAN": 100 }, speedAngle: { "TILT": 91, "ROLL": 96 } }
}
var deadZoneSlot = { "TILT": 145, "ROLL": 146, "PAN": 147 }
// The reverse switch of each axis and the JOY_AXIS bit it stands for.
var reverseSlot = { "TILT": 124, "ROLL": 149, "PAN": 127 }

function channelSlot(kind, fn) { return layouts[kind][fn] }
function liveSlot(kind, fn) { return layouts[kind][fn] + 1 }
function smoothSlot(kind, fn) { var s = layouts[kind].smooth[fn]; return s === undefined ? -1 : s }
function speedAngleSlot(kind, fn) { var s = layouts[kind].speedAngle[fn]; return s === undefined ? -1 : s }

// The channel value is shown only for a chosen channel (1-18).
function liveShown(channel) {
    var c = Number(channel)
    return isFinite(c) && c >= 1 && c <= 18
}

// The JOY_AXIS to write for a reverse switch: the gimbal's current value
// with only that switch's bit changed; -1 while the value is unknown.
function reverseWrite(joyAxis, slot, on) { return Joy.edit(joyAxis, slot, on) }
function reverseOn(joyAxis, slot) { return Joy.isSet(joyAxis, Joy.bitOfSlot(slot)) }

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

function compIdIndex(value) { return compIds.indexOf(Number(value)) }

// The MOD choice the gimbal's type shows; the mode flag means Entire Viradari.
function modIndex(slotValue, modeFlag) {
    if (Number(modeFlag) === 1)
        return 2
    var t = typeOf(slotValue)
    for (var i = 0; i < mods.length; ++i)
        if (mods[i].value === t)
            return i
    return -1
}
