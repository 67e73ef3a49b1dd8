.pragma library
// Firmware and application versions compared part by part as numbers, so
// that 7.10.0 comes after 7.7.3. Missing parts count as 0; a part that is not
// a number counts as 0 too.

function parts(text) {
    return String(text).split(".").map(function (p) {
        var n = parseInt(p, 10)
        return isNaN(n) ? 0 : n
    })
}

// -1 when a < b, 0 when equal, 1 when a > b.
function compare(a, b) {
    var pa = parts(a), pb = parts(b)
    var n = Math.max(pa.length, pb.length)
    for (var i = 0; i < n; ++i) {
        var x = i < pa.length ? pa[i] : 0
        var y = i < pb.length ? pb[i] : 0
        if (x !== y)
            return x < y ? -1 : 1
    }
    return 0
}

function atLeast(version, minimum) { return compare(version, minimum) >= 0 }
