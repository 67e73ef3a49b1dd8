.pragma library
.import Ostra 1.0 as Ostra
// Texts and decisions of the upgrade screens, apart from the screens so that
// tests reach them: status lines of each state, the version of the connected
// gimbal, catalogue rows and their actions, retries and watches.

var unplugTitle = "UNPLUG RC"
var unplugText = "Please unplug SBUS / SPEKTRUM / PPM cable before upgrading!"
var finishErasing = "Finish erasing memory"

// Status line of the manual screen by state; `zip` picks the package texts.
function manualStatus(state, zip) {
    switch (state) {
    case "select_file": return "Browse to select hex or zip file"
    case "file_selected": return "Press UPGRADE button to continue"
    case "upgrading": return zip ? "Connecting to device ..." : "Connecting to device..."
    case "flashing": return "Upgrading firmware..."
    case "verifying": return "Verifying firmware..."
    case "done":
    case "reset": return "Restarting gimbal..."
    case "reset_done":
    case "serial_reconnect": return "Upgraded successfully"
    case "no_serial_connect": return "Please connect to gimbal via serial port..."
    case "no_heartbeat": return "Upgrade written, but the gimbal did not answer after the restart. Check its power and cable, then reconnect."
    case "stalled": return "The gimbal's bootloader stopped answering. Unplug the RC cable and press UPGRADE to try again."
    default: return ""
    }
}

// Erase line of the manual screen when a flash starts.
function eraseStartText(zip) { return zip ? " Erasing memory ..." : "Erasing memory..." }

// The reason of a refusal or failure, as the status line says it.
function refusedText(reason) { return "Cannot upgrade: " + (reason ? reason : "the file was refused") }
function failedText(reason) { return "Upgrade failed: " + (reason ? reason : "the flash did not finish") }

// Erase line of the manual screen by the upgrade flow's state.
function eraseText(flowState, zip) {
    switch (flowState) {
    case "entering":
    case "syncing":
    case "erasing": return eraseStartText(zip)
    case "writing":
    case "verifying": return finishErasing
    default: return ""
    }
}

// ---- the connected gimbal and the catalogue ----

var stabilityWords = ["Official", "Alpha", "Beta", "Preview"]

function stabilityIndex(word) {
    var i = stabilityWords.indexOf(String(word))
    return i
}

// The connected gimbal's version text on this screen: "v7.2.1 - Official"
// from the gimbal model's "7.2.1 - Official"; "---" while unknown.
function gimbalVersionText(firmwareText) {
    var t = firmwareText === undefined || firmwareText === null ? "" : String(firmwareText)
    return t === "" || t === "---" ? "---" : "v" + t
}

// A release folder name: "v1.2.3_Official_2021-05-10".
function parseRelease(name) {
    var text = String(name)
    var first = text.indexOf("_")
    var version = first < 0 ? text.substring(1) : text.substring(1, first)
    var rest = first < 0 ? "" : text.substring(first + 1)
    var second = rest.indexOf("_")
    // A tag without its stability word leaves the date right after the
    // version: it is the date, not a stability.
    if (second < 0 && /^\d{4}-\d{2}-\d{2}$/.test(rest))
        return { name: text, version: version, stability: "", date: rest }
    return { name: text, version: version,
             stability: second < 0 ? rest : rest.substring(0, second),
             date: second < 0 ? "" : rest.substring(second + 1) }
}

// What the row's button does to the connected gimbal: numbers decide, then
// stability. The gimbal's version is "x.y.z" and its stability a word, as the
// gimbal model gives them; a word outside the list counts as Official.
function actionFor(rowVersion, rowStability, gimbalVersion, gimbalStability) {
    var c = Ostra.Versions.compare(gimbalVersion, rowVersion)
    if (c > 0)
        return "DOWNGRADE"
    if (c < 0)
        return "UPGRADE"
    var r = stabilityIndex(rowStability)
    var g = Math.max(0, stabilityIndex(gimbalStability))
    if (r > g)
        return "DOWNGRADE"
    if (r < g)
        return "UPGRADE"
    return "CURRENT"
}

// Rows of the automatic screen, newest first. Release notes come in the
// order of the names; each image path is matched to its folder by name.
function releaseRows(names, notes, paths, gimbalVersion, gimbalStability) {
    var rows = []
    for (var i = 0; i < names.length; ++i) {
        var r = parseRelease(names[i])
        r.note = notes && i < notes.length ? notes[i] : ""
        r.path = ""
        for (var k = 0; paths && k < paths.length; ++k) {
            if (String(paths[k]).indexOf("/" + names[i] + "/") >= 0) {
                r.path = paths[k]
                break
            }
        }
        r.order = i
        r.action = actionFor(r.version, r.stability, gimbalVersion, gimbalStability)
        rows.push(r)
    }
    rows.sort(function (a, b) {
        var c = Ostra.Versions.compare(b.version, a.version)
        if (c !== 0)
            return c
        if (a.date !== b.date)
            return a.date < b.date ? 1 : -1
        return b.order - a.order
    })
    return rows
}

// ---- the flash dialog ----

// Status line of the flash dialog by the upgrade flow's state.
function flashStatus(flowState) {
    switch (flowState) {
    case "searching": return "Looking for the gimbal ..."
    case "entering": return "Flash Init ..."
    case "syncing": return "Flash Start ..."
    case "erasing": return "Erase firmware ..."
    case "writing": return "Flashing firmware ..."
    case "verifying": return "Verifying firmware ..."
    case "restarting": return "Restarting gimbal..."
    case "done": return "Flash successfully!"
    default: return ""
    }
}

// The flash dialog's text: which release it writes, and its notes.
function flashDialogText(action, version, note) {
    var head = (action === "DOWNGRADE" ? "Downgrade" : "Upgrade") + " to firmware " + (version ? "v" + version : "(version unknown)")
    var body = note && String(note).trim() !== "" ? String(note).trim() : "This release has no release notes."
    return head + "\n\n" + body + "\n\nPress " + action + " to write it. Press CANCEL to exit."
}
