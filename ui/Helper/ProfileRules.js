.pragma library
// Rules of the profile screens that tests can reach: which default profiles
// match the gimbal, how the lists are built, which buttons act, and the
// predefined camera profiles. The profile file name is read back by the
// profile store (profileManager.displayName, nameFields, nameFieldAccepts).

// Package profiles whose firmware version equals the gimbal's, walked from the
// last to the first; the last one kept is the current default address.
function matchingDefaults(paths, versions, gimbalVersion) {
    var kept = []
    for (var i = paths.length - 1; i >= 0; --i) {
        if (String(versions[i]) === gimbalVersion)
            kept.push(paths[i])
    }
    return { addresses: kept, current: kept.length > 0 ? kept[kept.length - 1] : "" }
}

// Default entries first, then the user's own. Every entry carries the
// folder it is read from: the package profile's path for a default (its
// folder is what a load uses), empty for the user profile folder. Without a
// matching package there are no defaults.
function buildLocalList(defaultFiles, defaultAddress, userFiles) {
    var list = []
    if (defaultAddress !== "") {
        for (var i = 0; i < defaultFiles.length; ++i)
            list.push({ name: defaultFiles[i], cloud: 0, folder: defaultAddress, isDefault: true })
    }
    for (var j = 0; j < userFiles.length; ++j)
        list.push({ name: userFiles[j], cloud: 0, folder: "", isDefault: false })
    return list
}

// Cloud entries first, then the local ones of the user profile folder.
function buildCloudList(cloudFiles, localFiles) {
    var list = []
    for (var i = 0; i < cloudFiles.length; ++i) {
        if (cloudFiles[i] !== "")
            list.push({ name: cloudFiles[i], cloud: 1, folder: "", isDefault: false })
    }
    for (var j = 0; j < localFiles.length; ++j)
        list.push({ name: localFiles[j], cloud: 0, folder: "", isDefault: false })
    return list
}

function saveEnabled(name, camera, lens) {
    return String(name) !== "" && String(camera) !== "" && String(lens) !== ""
}

// Which buttons of the local view act. Most need the gimbal, and those that
// write its values (EXPORT, NEW, OVERWRITE) need every value read; DELETE and
// OVERWRITE act on the user's own profiles only, never on a package's.
function localButtons(connected, entry, valuesKnown) {
    var selected = entry !== null && entry !== undefined
    var own = selected && !entry.isDefault && entry.cloud === 0
    var save = connected && valuesKnown === true
    return { refresh: connected, importFile: connected, exportFile: save,
             load: connected && selected, remove: own, create: save,
             overwrite: save && own }
}

// At most `count` names, then how many more.
function shortList(names, count) {
    var shown = names.slice(0, count).join(", ")
    return names.length > count ? shown + " and " + (names.length - count) + " more" : shown
}

function containsName(list, name) {
    for (var i = 0; i < list.length; ++i) {
        if (list[i] === name)
            return true
    }
    return false
}

// The transfer button of the cloud view for the selected entry.
function transfer(entry, cloudFiles, localFiles) {
    if (entry === null || entry === undefined)
        return { label: "UPLOAD", enabled: false, overwrite: false }
    if (entry.cloud === 1)
        return { label: "DOWNLOAD", enabled: true, overwrite: containsName(localFiles, entry.name) }
    return { label: "UPLOAD", enabled: true, overwrite: containsName(cloudFiles, entry.name) }
}

// Predefined profiles are named text_camera_lens.xml.
function cameraOf(name) {
    var p = String(name).split("_")
    return p.length > 1 ? p[1] : ""
}
function lensOf(name) {
    var p = String(name).split("_")
    var l = p.length > 2 ? p[2] : ""
    var d = l.indexOf(".")
    return d < 0 ? l : l.substring(0, d)
}
function cameras(names) {
    var out = []
    for (var i = 0; i < names.length; ++i) {
        var c = cameraOf(names[i])
        if (!containsName(out, c))
            out.push(c)
    }
    return out
}
function lenses(names, camera) {
    var out = []
    for (var i = 0; i < names.length; ++i) {
        if (cameraOf(names[i]) === camera)
            out.push(lensOf(names[i]))
    }
    return out
}
// The first profile whose name holds both the camera and the lens.
function predefinedFor(names, camera, lens) {
    for (var i = 0; i < names.length; ++i) {
        if (String(names[i]).indexOf(camera) >= 0 && String(names[i]).indexOf(lens) >= 0)
            return names[i]
    }
    return ""
}
