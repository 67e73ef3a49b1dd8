.pragma library
// Version numbers compared as numbers, part by part from the left: 1.10.0 is
// newer than 1.9.0 and 2.0.0 newer than 1.5.0. Texts may start with "v" and
// carry a suffix after the numbers ("1.2.3_Beta", "v7.2.1-rc"); the suffix
// does not take part.

// The numeric parts of a version: a text, a list of parts or a number.
function parts(version) {
    if (version === undefined || version === null)
        return []
    if (Array.isArray(version))
        return version.map(function (p) { var n = parseInt(p, 10); return isNaN(n) ? 0 : n })
    var text = String(version).trim()
    if (text.length > 0 && (text[0] === "v" || text[0] === "V"))
        text = text.substring(1)
    var m = text.match(/^\d+(\.\d+)*/)
    if (!m)
        return []
    return m[0].split(".").map(function (p) { return parseInt(p, 10) })
}

// The text after the numbers, without its separator ("Beta" of "1.2.3_Beta").
function suffix(version) {
    var text = String(version === undefined || version === null ? "" : version).trim()
    if (text.length > 0 && (text[0] === "v" || text[0] === "V"))
        text = text.substring(1)
    var m = text.match(/^\d+(\.\d+)*/)
    var rest = m ? text.substring(m[0].length) : text
    return rest.replace(/^[-_ .+]+/, "")
}

// -1 when a is older than b, 0 when equal, 1 when newer. Missing parts count
// as 0, so 1.5 equals 1.5.0.
function compare(a, b) {
    var pa = parts(a), pb = parts(b)
    var n = Math.max(pa.length, pb.length)
    for (var i = 0; i < n; ++i) {
        var x = i < pa.length ? pa[i] : 0
        var y = i < pb.length ? pb[i] : 0
        if (x !== y)
            return x > y ? 1 : -1
    }
    return 0
}

function isNewer(a, b) { return compare(a, b) > 0 }

// "x.y.z" of a list of parts.
function join(list) { return parts(list).join(".") }
