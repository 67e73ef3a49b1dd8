.pragma library
// Layout units every screen sizes itself in, from the window size.

function units(width, height) {
    var h1 = height / 9 * 5 * 0.9 / 9
    var w1 = width / 16 * 10 / 16
    var h2 = h1 / 9 * 6.5
    var h3 = h2 / 9 * 7.65
    return { h1: h1, w1: w1, h2: h2, w2: w1, h3: h3, w3: w1, dialogFont: h2 * 0.5 }
}

// Dialog sizes as [height, width] in level-1 units.
var dialogSizes = {
    confirm: [4, 8.5], password: [8, 10], calibration: [5, 9], input: [5, 10],
    newProfile: [8, 9], profileLoad: [5, 9], manualAccel: [7, 14], information: [9, 9]
}

// Window placement: centred on a 16:9 area as tall as the desktop, then kept
// inside the available area (a desktop narrower than 16:9 would otherwise put
// the window partly off screen). The area's origin and width are optional.
function placement(availableHeight, width, height, availableX, availableY, availableWidth) {
    var ax = availableX === undefined ? 0 : availableX
    var ay = availableY === undefined ? 0 : availableY
    var x = ax + (availableHeight * 16 / 9 - width) / 2
    var y = ay + (availableHeight - height) / 2
    if (availableWidth !== undefined && availableWidth > 0)
        x = Math.min(x, ax + availableWidth - width)
    return { x: Math.max(ax, x), y: Math.max(ay, y) }
}
