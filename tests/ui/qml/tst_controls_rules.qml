import QtQuick 2.15
import QtTest 1.2
import Ostra 1.0
import "qrc:/Helper/ControlsRules.js" as Rules

TestCase {
    name: "ControlsRules"

    function test_menu() {
        compare(Rules.shownEntries().map(function (e) { return e.header }),
                ["SBUS", "SPKT", "PPM", "LB2", "HERELINK", "MAVLINK"])
    }

    // The entry each RADIO_TYPE value selects on opening.
    function test_entry_for_type_data() {
        var want = { 1: "SBUS", 2: "JOYSTICK", 3: "", 4: "SPKT", 5: "SPKT", 6: "PPM", 7: "", 8: "", 9: "", 10: "LB2", 11: "LB2",
                     12: "", 13: "SBUS", 14: "HERELINK", 15: "MAVLINK", 16: "MAVLINK", 17: "MAVLINK", 18: "MAVLINK",
                     19: "MAVLINK" }
        var rows = []
        for (var t = 1; t <= 19; ++t)
            rows.push({ tag: "type " + t, v: t, e: want[t] })
        rows.push({ tag: "unknown 42", v: 42, e: "" })
        rows.push({ tag: "no value yet", v: undefined, e: "" })
        rows.push({ tag: "sync has no screen", v: 7, e: "" })
        return rows
    }
    function test_entry_for_type(row) { compare(Rules.entryForType(row.v), row.e) }

    function test_question_data() {
        return [
            { tag: "SBUS to PPM asks", h: "PPM", v: 1, c: true, q: true, text: "Do you want to enable PPM ?" },
            { tag: "SFHSS stays SBUS", h: "SBUS", v: 13, c: true, q: false, text: "Do you want to enable SBUS ?" },
            { tag: "Spektrum is SPEKTRUM", h: "SPKT", v: 6, c: true, q: true, text: "Do you want to enable SPEKTRUM ?" },
            { tag: "disconnected never asks", h: "PPM", v: 1, c: false, q: false, text: "Do you want to enable PPM ?" },
            { tag: "Custom 1 belongs to MAVLINK", h: "MAVLINK", v: 17, c: true, q: false, text: "Do you want to enable MAVLINK ?" }
        ]
    }
    function test_question(row) {
        compare(Rules.needsQuestion(row.h, row.v, row.c), row.q)
        compare(Rules.question(row.h), row.text)
    }

    // header, input type, mode flag, connected, change flag -> the parts written (null: nothing)
    function test_default_write_data() {
        return [
            { tag: "SBUS over 1: nothing", h: "SBUS", v: 1, m: 0, c: true, f: true, w: null },
            { tag: "SBUS over 13: nothing", h: "SBUS", v: 13, m: 0, c: true, f: true, w: null },
            { tag: "SBUS over 6: 1", h: "SBUS", v: 6, m: 0, c: true, f: true, w: { inputType: 1, typeMode: false } },
            { tag: "SPKT over 4: nothing", h: "SPKT", v: 4, m: 0, c: true, f: true, w: null },
            { tag: "SPKT over 1: 5", h: "SPKT", v: 1, m: 0, c: true, f: true, w: { inputType: 5, typeMode: false } },
            { tag: "PPM always", h: "PPM", v: 6, m: 0, c: true, f: true, w: { inputType: 6, typeMode: false } },
            { tag: "PPM with the mode flag: 262", h: "PPM", v: 1, m: true, c: true, f: true, w: { inputType: 6, typeMode: true } },
            { tag: "JOYSTICK always", h: "JOYSTICK", v: 2, m: false, c: true, f: true, w: { inputType: 2, typeMode: false } },
            { tag: "type not known yet", h: "SBUS", v: undefined, m: false, c: true, f: true, w: null },
            { tag: "LB2 over 11: nothing", h: "LB2", v: 11, m: 0, c: true, f: true, w: null },
            { tag: "LB2 over 6: 10", h: "LB2", v: 6, m: 0, c: true, f: true, w: { inputType: 10, typeMode: false } },
            { tag: "HERELINK always", h: "HERELINK", v: 14, m: 0, c: true, f: true, w: { inputType: 14, typeMode: false } },
            { tag: "MAVLINK over 16: nothing", h: "MAVLINK", v: 16, m: 0, c: true, f: true, w: null },
            { tag: "MAVLINK over Custom 1: nothing", h: "MAVLINK", v: 17, m: 0, c: true, f: true, w: null },
            { tag: "MAVLINK over Custom 3: nothing", h: "MAVLINK", v: 19, m: 0, c: true, f: true, w: null },
            { tag: "MAVLINK over SBUS: 15", h: "MAVLINK", v: 1, m: 0, c: true, f: true, w: { inputType: 15, typeMode: false } },
            { tag: "MAVLINK with the mode flag: 273", h: "MAVLINK", v: 1, m: true, c: true, f: true, w: { inputType: 17, typeMode: true } },
            { tag: "not connected", h: "SBUS", v: 6, m: 0, c: false, f: true, w: null },
            { tag: "no change asked for", h: "SBUS", v: 6, m: 0, c: true, f: false, w: null },
            { tag: "unknown entry", h: "NONE", v: 6, m: 0, c: true, f: true, w: null }
        ]
    }
    function test_default_write(row) { compare(Rules.defaultWrite(row.h, row.v, row.m, row.c, row.f), row.w) }

    // The receiver screens' controls edit these parameters, whatever the receiver.
    function test_receiver_parameters_data() {
        return [
            { tag: "mode", f: "MODE", ch: "SBUS_MODE_CHAN", sm: "", dz: "", sa: "", rev: "" },
            { tag: "tilt", f: "TILT", ch: "SBUS_PITCH_CHAN", sm: "RC_PITCH_LPF", dz: "NPOLES_PITCH", sa: "RC_PITCH_MODE", rev: "tiltReverse" },
            { tag: "roll", f: "ROLL", ch: "SBUS_ROLL_CHAN", sm: "RC_ROLL_LPF", dz: "NPOLES_ROLL", sa: "RC_ROLL_MODE", rev: "rollReverse" },
            { tag: "pan", f: "PAN", ch: "SBUS_YAW_CHAN", sm: "RC_YAW_LPF", dz: "NPOLES_YAW", sa: "", rev: "panReverse" },
            { tag: "tilt speed", f: "TILT SPEED", ch: "PITCH_D", sm: "", dz: "", sa: "", rev: "" },
            { tag: "pan speed", f: "PAN SPEED", ch: "YAW_D", sm: "", dz: "", sa: "", rev: "" }
        ]
    }
    function test_receiver_parameters(row) {
        compare(Rules.channelParam(row.f), row.ch)
        compare(Rules.smoothParam(row.f), row.sm)
        compare(Rules.deadZoneParam(row.f), row.dz)
        compare(Rules.speedAngleParam(row.f), row.sa)
        compare(Rules.reversePart(row.f), row.rev)
        var all = [row.ch, row.sm, row.dz, row.sa].filter(function (n) { return n !== "" })
        for (var i = 0; i < all.length; ++i)
            verify(Gimbal.param(all[i]) !== null, all[i] + " is a parameter of the catalogue")
        if (row.rev !== "") {
            gimbalStage.present(true)
            var part = Gimbal.param("JOY_AXIS").part(row.rev)
            gimbalStage.present(false)
            compare(part, false, row.rev + " is a part of JOY_AXIS")
        }
    }

    function test_live_shown() {
        verify(!Rules.liveShown(0))
        verify(Rules.liveShown(1))
        verify(Rules.liveShown(18))
        verify(!Rules.liveShown(19))
        verify(!Rules.liveShown(undefined))
    }

    // The drop-down never shows a held rate it does not offer as if it were one.
    function test_baud_text_data() {
        return [
            { tag: "offered", held: 1152, text: "115200", index: 3 },
            { tag: "fastest", held: 9216, text: "921600", index: 0 },
            { tag: "held 4", held: 4, text: "400 (NOT OFFERED)", index: -1 },
            { tag: "unknown", held: undefined, text: "---", index: -1 },
            { tag: "zero", held: 0, text: "---", index: -1 }
        ]
    }
    function test_baud_text(row) {
        compare(Rules.baudText(row.held), row.text)
        compare(Rules.baudIndex(row.held), row.index)
    }
    function test_baud_data() {
        return Rules.baudRates.map(function (r) { return { tag: String(r), rate: r } })
    }
    function test_baud(row) {
        compare(Rules.baudWire(row.rate), row.rate / 100)
        compare(Rules.baudShown(Rules.baudWire(row.rate)), row.rate)
    }

    function test_mounting_choices() {
        compare(Rules.compIds, [154, 171, 172, 173, 174, 175])
        compare(Rules.mods.map(function (m) { return m.value }), [15, 16, 273, 17, 18, 19])
        compare(Rules.modIndex(17, false), 3)
        compare(Rules.modIndex(17, true), 2, "the mode flag shows Entire Viradari")
        compare(Rules.modIndex(1, false), -1)
        compare(Rules.compIdIndex(171), 1)
        compare(Rules.compIdIndex(undefined), -1)
    }

    // The MOD drop-down is never empty while the gimbal holds an input type.
    function test_mod_text_data() {
        return [
            { tag: "default", type: 15, flag: false, name: "MAVLINK", text: "Default" },
            { tag: "custom 3", type: 19, flag: false, name: "...", text: "Custom 3" },
            { tag: "mode flag", type: 2, flag: true, name: "JOYSTICK", text: "Entire Viradari" },
            { tag: "joystick", type: 2, flag: false, name: "JOYSTICK", text: "JOYSTICK (NOT OFFERED)" },
            { tag: "unnamed type", type: 40, flag: false, name: "...", text: "TYPE 40 (NOT OFFERED)" },
            { tag: "unknown", type: undefined, flag: false, name: "...", text: "---" }
        ]
    }
    function test_mod_text(row) {
        compare(Rules.modText(row.type, row.flag, row.name), row.text)
    }
}
