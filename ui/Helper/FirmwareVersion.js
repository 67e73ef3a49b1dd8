.pragma library
// Firmware versions as the screens show and compare them. Versions compare
// number by number (7.10.0 is newer than 7.9.0), never as text.

// True for a value the gimbal has reported: a finite number other than the
// never-filled -256.
function known(value) {
    if (value === undefined || value === null || typeof value === "boolean" || value === "")
        return false
    var v = Number(value)
    return isFinite(v) && v !== -256
}

// Parts of a version: a list, or a text such as "v7.10.0" or "7.10.0".
function parts(version) {
    if (version === undefined || version === null)
        return []
    // Lists from the backend (string lists) are array-like, not always arrays.
    var list = typeof version === "object" && version.length !== undefined
               ? Array.prototype.slice.call(version) : String(version).replace(/^[vV]/, "").split(".")
    var out = []
    for (var i = 0; i < list.length; ++i) {
        var n = parseInt(String(list[i]).trim(), 10)
        out.push(isNaN(n) ? 0 : n)
    }
    return out
}

// -1, 0 or 1 as a is older than, equal to or newer than b; missing parts count as 0.
function compare(a, b) {
    var x = parts(a)
    var y = parts(b)
    var n = Math.max(x.length, y.length)
    for (var i = 0; i < n; ++i) {
        var p = i < x.length ? x[i] : 0
        var q = i < y.length ? y[i] : 0
        if (p !== q)
            return p > q ? 1 : -1
    }
    return 0
}

function isNewer(candidate, current) {
    return compare(candidate, current) > 0
}

// z is the low 6 bits of VERSION_Z; the stability sits in the bits above
// (its word and the whole text are the gimbal model's, Gimbal.firmwareText).
function patch(zField) {
    return Math.floor(Number(zField)) & 0x3F
}

// The gimbal's version as [x, y, z]; empty while any part is unknown.
function gimbalParts(x, y, zField) {
    if (!known(x) || !known(y) || !known(zField))
        return []
    return [Math.floor(Number(x)), Math.floor(Number(y)), patch(zField)]
}

// One half of the unique device id; "---" while it is not known.
function udidText(value) {
    if (value === undefined || value === null || typeof value === "boolean")
        return "---"
    var t = String(value).trim()
    if (t === "" || Number(value) === 0 || Number(value) === -256)
        return "---"
    return t
}
