.pragma library
// A reported value as text with `digits` decimals, "---" when there is none.
// A value that rounds to zero shows as "0.0", never "-0.0": the sign of a
// tiny negative reading means nothing to the user.
function fixed(value, digits) {
    if (value === undefined || value === null || value === "")
        return "---"
    var v = Number(value)
    if (!isFinite(v))
        return "---"
    var s = v.toFixed(digits)
    return Number(s) === 0 ? (0).toFixed(digits) : s
}
