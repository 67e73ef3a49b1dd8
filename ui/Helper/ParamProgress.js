.pragma library
// The parameter progress bar's figures and its words for a read that failed.

// Share of the parameters received, 0 .. 1 (0 while the count is unknown).
function fraction(received, expected) {
    var r = Number(received), e = Number(expected)
    if (!(e > 0) || !(r > 0))
        return 0
    return Math.min(1, r / e)
}

// True once every expected value has arrived.
function isComplete(received, expected) {
    var e = Number(expected)
    return e > 0 && Number(received) >= e
}

// What the user reads when values could not be had, naming at most `shown` of them.
function failureText(names, shown) {
    var list = names ? Array.prototype.slice.call(names) : []
    var limit = shown > 0 ? shown : 3
    if (list.length === 0)
        return "Some parameters could not be read from the gimbal"
    if (list.length === 1)
        return "Parameter " + list[0] + " could not be read from the gimbal"
    var named = list.slice(0, limit).join(", ")
    if (list.length > limit)
        named += " and " + (list.length - limit) + " more"
    return list.length + " parameters could not be read: " + named
}
