.pragma library
// What the gimbal reports as it runs: status, attitude, deltas, encoders,
// debug values, live remote channels, battery, error flags and the active
// input type. While no gimbal is connected these slots read as no value
// (-256), so that nothing shows the last report as if it were live; the
// parameters keep their last values.

var noValue = -256

var _slots = (function () {
    var s = {}
    function range(a, b) { for (var i = a; i <= b; ++i) s[i] = true }
    range(0, 18)                                   // motors, mode, attitude, deltas, encoders, debug 1-8
    ;[60, 62, 64, 66, 70, 74,                      // SBUS channel values
      79, 82, 85, 88, 93, 98,                      // Spektrum channel values
      104, 106, 108, 110, 114, 118].forEach(function (i) { s[i] = true }) // PPM channel values
    range(128, 133)                                // battery, battery state, axis and IMU errors
    s[141] = true                                  // active input type
    s[142] = true                                  // heartbeat seen
    s[150] = true; s[151] = true                   // mounting and home-search errors
    range(190, 195)                                // debug 9-14
    s[200] = true; s[201] = true                   // controller port errors
    return s
})()

function isLive(index) { return _slots[index] === true }

// The list as the screens may show it: itself while connected, otherwise a
// copy with every live slot set to no value.
function shown(list, connected) {
    if (connected || !list)
        return list
    var out = list.slice()
    for (var i = 0; i < out.length; ++i)
        if (_slots[i] === true)
            out[i] = noValue
    return out
}
