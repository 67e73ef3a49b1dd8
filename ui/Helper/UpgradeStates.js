.pragma library
// Texts of the upgrade screens, apart from the screens so that tests reach
// them: status lines of each state and the version of the connected gimbal.
// The catalogue's rows and their actions are the firmware list's
// (firmwareList.localReleaseRows).

var unplugTitle = "UNPLUG RC"
var unplugText = "Please unplug SBUS / SPEKTRUM / PPM cable before upgrading!"
// Past tense: the line stays up while the image is written and verified.
var memoryErased = "Memory erased"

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
    case "verifying": return memoryErased
    default: return ""
    }
}

// ---- the connected gimbal ----

// The connected gimbal's version text on this screen: "v7.2.1 - Official"
// from the gimbal model's "7.2.1 - Official"; "---" while unknown.
function gimbalVersionText(firmwareText) {
    var t = firmwareText === undefined || firmwareText === null ? "" : String(firmwareText)
    return t === "" || t === "---" ? "---" : "v" + t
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
