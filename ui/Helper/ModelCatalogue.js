.pragma library
// The gimbal model catalogue shown on the device-selection screen, and the
// rule that turns the controller's model code (with its serial-number and
// base-mode codes) into a catalogue position. The model's display name is the
// gimbal model's (Gimbal.modelName), the same the command line prints.

var _kFigureLabels = ["Dimension: ", "Weight: ", "Max payload size: ", "Payload: "]

function _entry(name, isNew, picture, still, links, figures, des) {
    return { name: name, _new: isNew, _show: true, picture: picture, still: still,
             links: links, figures: figures, des: des }
}

// Links are page names below the maker's web site; "S", "M", "P" say which
// of the product sheet, manual and support pages exist for the model.
var entries = [
    _entry("WREN SM", false, "wren_sm", false, "SMP", ["122 x 98 x 104 mm", "410 g"],
           "\nCompact three-axis gimbal for small mapping drones.\nQuick-release mount, CAN and serial control."),
    _entry("Korvel Dunlin", false, "dunlin", false, "", ["230 x 190 x 300 mm", "1.2 kg", "160 x 100 mm", "1.8 kg"],
           "\nHandheld gimbal for mirrorless cameras.\nBalanced for long single-operator shoots."),
    _entry("Korvel Egret", false, "egret", false, "SMP", ["260 x 210 x 330 mm", "1.6 kg", "190 x 120 mm", "2.5 kg"],
           "\nProfessional handheld gimbal.\nHigh torque motors for cinema payloads."),
    _entry("Korvel Gannet", false, "gannet", false, "SMP", ["280 x 240 x 350 mm", "1.9 kg", "210 x 130 mm", "3.2 kg"],
           "\nHeavy-lift gimbal for drones and cable cams.\nVibration isolated top mount."),
    _entry("Korvel Fulmar", false, "fulmar", false, "SMP", ["200 x 170 x 260 mm", "0.9 kg", "150 x 90 mm", "1.2 kg"],
           "\nLightweight drone gimbal.\nUpright mounting only."),
    _entry("WREN F", false, "wren_f", false, "SMP", ["98 x 84 x 96 mm", "320 g"],
           "\nSmall payload gimbal for inspection drones.\nSerial and PWM control."),
    _entry("WREN U", false, "wren_u", false, "SMP", ["110 x 92 x 108 mm", "380 g", "70 x 50 mm", "250 g"],
           "\nUniversal payload gimbal with camera profiles.\nPredefined profiles for common cameras."),
    _entry("Wren Vovez", false, "wren_vovez", false, "P", ["116 x 96 x 112 mm", "420 g", "72 x 52 mm", "280 g"],
           "\nThree-axis gimbal for thermal cameras.\nSealed motors for outdoor work."),
    _entry("Korvel Avocet", false, "avocet", true, "MP", ["", "1.4 kg", "170 x 110 mm", "2.0 kg"],
           "\nTwo-handed gimbal for event filming.\nLong battery life."),
    _entry("Korvel Curlew", false, "curlew", true, "SMP", ["", "2.3 kg", "230 x 140 mm", "4.0 kg"],
           "\nCinema gimbal for large camera packages.\nDual handle ring."),
    _entry("Ibis", false, "ibis", false, "SMP", ["150 x 120 x 140 mm", "640 g", "100 x 70 mm", "600 g"],
           "\nCompact gimbal for mapping cameras.\nMAVLink control from the flight controller."),
    _entry("WREN PE", false, "wren_pe", false, "SP", ["104 x 88 x 100 mm", "350 g", "68 x 48 mm", "220 g"],
           "\nPayload gimbal with a pass-through Ethernet link.\nFor IP cameras."),
    _entry("WREN S", false, "wren_s", false, "SMP", [],
           "\nSmall three-axis gimbal.\nSingle serial control port."),
    _entry("Egret PE", false, "egret_pe", false, "SMP", ["262 x 212 x 334 mm", "1.7 kg", "190 x 120 mm", "2.5 kg"],
           "\nEgret with a pass-through Ethernet link.\nFor broadcast payloads."),
    _entry("LAPWING", false, "lapwing", false, "SMP", ["180 x 150 x 200 mm", "820 g", "120 x 80 mm", "900 g"],
           "\nGimbal for zoom-block cameras.\nZoom control through the remote."),
    _entry("Egret_2AXIS", false, "egret_2axis", false, "SMP", ["250 x 200 x 240 mm", "1.3 kg", "190 x 120 mm", "2.5 kg"],
           "\nTwo-axis Egret for fixed-wing aircraft.\nTilt and roll stabilised."),
    _entry("KIWI", false, "kiwi", false, "SMP", ["88 x 76 x 90 mm", "260 g"],
           "\nThe smallest gimbal of the range.\nFor FPV and inspection."),
    _entry("SKUA", false, "skua", false, "", [],
           "\nGimbal for airborne survey payloads.\nDebug values shown on the dashboard."),
    _entry("WREN WE", false, "wren_we", false, "SMP", [],
           "\nWeather-sealed Wren.\nFor rain and dust."),
    _entry("Ibis_2AXIS", false, "ibis_2axis", false, "SP", [],
           "\nTwo-axis Ibis for fixed-wing mapping.\nTilt and roll stabilised."),
    _entry("MERLIN", true, "merlin", false, "SMP", [],
           "\nHigh-speed gimbal for tracking.\nFast pan response."),
    _entry("WREN-Q", false, "wren_q", false, "", [],
           "\nWren for quick-release payload bays.\nTool-free mounting."),
    _entry("JACANA", true, "jacana", false, "SMP", ["140 x 118 x 132 mm", "590 g"],
           "\nGimbal for dual-sensor cameras.\nBalanced for wide payloads."),
    _entry("WREN LR", true, "wren_lr", false, "SMP", ["112 x 94 x 110 mm", "395 g"],
           "\nLong-range Wren.\nRedundant control inputs."),
    _entry("WREN SC", true, "wren_sc", false, "", ["100 x 86 x 98 mm", "330 g"],
           "\nWren for survey cameras.\nTrigger output on the base."),
    _entry("WREN MR", true, "wren_mr", false, "", ["118 x 98 x 114 mm", "430 g"],
           "\nMulti-rotor Wren.\nDamped mount plate."),
    _entry("Petrel", true, "petrel", false, "", ["160 x 130 x 150 mm", "700 g"],
           "\nGimbal for maritime drones.\nSalt-resistant finish."),
    _entry("OSPREY", true, "osprey", false, "", ["210 x 180 x 220 mm", "1.1 kg"],
           "\nGimbal for long-zoom payloads.\nHigh stiffness frame."),
    _entry("WREN_CG_T2", true, "wren_cg_t2", false, "", ["106 x 90 x 104 mm", "360 g"],
           "\nWren with a camera gateway.\nTwo-axis tilt module."),
    _entry("Nightjar", true, "nightjar", false, "", ["130 x 110 x 126 mm", "520 g"],
           "\nGimbal for night-vision cameras.\nLow-noise motor drive.")
]

var unknownEntry = _entry("UNKNOWN", false, "plover", false, "", [],
    "\nNEW GENERATION GIMBAL FROM KORVEL\n\nPlease upgrade to latest version of OstraDesktop to get full support.")

// A catalogue entry in the form the carousel shows, with the link texts made
// against the maker's web site (which ends in "/").
function viewEntry(e, website) {
    var slug = e.picture.replace(/_/g, "-")
    function link(kind, label) {
        if (e.links.indexOf(kind) < 0)
            return ""
        var page = kind === "S" ? "specification/" : kind === "M" ? "manual/" : "support/"
        return "<a href=\"" + website + page + slug + "\">" + label + "</a>"
    }
    return {
        name: e.name, _new: e._new, _show: e._show, _focus: false, still: e.still,
        icon: "qrc:/image/models/" + e.picture + ".svg",
        des: e.des,
        spec_link: link("S", "Online specification"),
        manual_link: link("M", "Online manual"),
        support_link: link("P", "Online support"),
        key_1: e.figures.length > 0 ? e.figures[0] : "",
        key_2: e.figures.length > 1 ? e.figures[1] : "",
        key_3: e.figures.length > 2 ? e.figures[2] : "",
        key_4: e.figures.length > 3 ? e.figures[3] : ""
    }
}

function figureLabel(i) { return _kFigureLabels[i] }

// Two upper-case hexadecimal digits.
function toHex(value) {
    var v = Number(value) & 0xFF
    var s = v.toString(16).toUpperCase()
    return s.length < 2 ? "0" + s : s
}

// One hexadecimal digit as the catalogue counts it: F counts as 16.
function converStr_Int(text) {
    var c = String(text).toUpperCase()
    if (c === "F")
        return 16
    var v = parseInt(c, 16)
    return isNaN(v) ? -1 : v
}

// Catalogue position (1-based) for a model code; 0 means not in the catalogue.
function getModel(code, serial, base) {
    var hex = toHex(code)
    var variant = converStr_Int(hex.charAt(0))
    var family = converStr_Int(hex.charAt(1))
    serial = Math.trunc(Number(serial))
    base = Math.trunc(Number(base))
    switch (family) {
    case 1: return 2
    case 2: return 5
    case 3: return 0
    case 4: return variant === 4 ? 3 : variant === 6 ? 14 : variant === 7 ? 16 : 0
    case 7: return 9
    case 8: return 4
    case 10:
        switch (variant) {
        case 0: return 6
        case 3: return serial === 140 ? 7 : serial === 1 ? 22 : 0
        case 4: return serial === 140 ? 8 : serial === 1 ? 19 : 0
        case 8: return 12
        case 9: return serial === 2 ? 26 : serial === 1 ? 1 : 0
        case 10: return base === 170 ? 18 : base === 0 ? 13 : 0
        case 11: return 24
        case 12: return 25
        default: return 0
        }
    case 11: {
        var ibis = { 0: 11, 1: 17, 2: 23, 3: 20, 5: 27, 9: 28 }
        return ibis.hasOwnProperty(variant) ? ibis[variant] : 0
    }
    case 12: return 15
    case 13: return 21
    case 14: return 30
    case 16: return variant === 9 ? 29 : 10
    default: return 0
    }
}

// A Plover controller is treated as not found.
function isPlover(code) { return (Number(code) & 0x0F) === 3 }
