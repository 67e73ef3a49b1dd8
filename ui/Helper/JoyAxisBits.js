.pragma library
// JOY_AXIS carries seven independent switches, one bit each. A screen that
// changes one switch must send the gimbal's current value with only that bit
// changed, so that the other switches keep what the gimbal holds.

// Value-buffer slot of each bit, in bit order: tilt, pan and roll joystick
// reverse, home return on mode change, pan and tilt/roll drift reduction, pan abs.
var slots = [124, 127, 149, 161, 170, 174, 185]

// The slot holding the whole value as the gimbal reported it.
var valueSlot = 152

// Bit 7 is the gimbal's own request flag; the tool never sends it.
var mask = 0x7F

function bitOfSlot(slot) {
    return slots.indexOf(Number(slot))
}

// True when the buffer holds a usable value (not the never-filled -256).
function known(value) {
    if (value === undefined || value === null || typeof value === "boolean" || value === "")
        return false
    var v = Number(value)
    return isFinite(v) && v >= 0 && v !== -256
}

// The current value with one bit set or cleared; every other switch bit kept.
function withBit(current, bit, on) {
    var v = Math.floor(Number(current)) & mask
    var b = 1 << bit
    return on ? (v | b) : (v & ~b)
}

// The value to write when the switch of `slot` is set to `on`; -1 when it
// cannot be built (no value from the gimbal yet, or not a JOY_AXIS slot).
function edit(current, slot, on) {
    var bit = bitOfSlot(slot)
    if (bit < 0 || !known(current))
        return -1
    return withBit(current, bit, on)
}

function isSet(current, bit) {
    return known(current) && ((Math.floor(Number(current)) >> bit) & 1) === 1
}
