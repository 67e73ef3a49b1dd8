import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/ControlsRules.js" as Rules

TestCase {
    name: "ControlsRules"

    function test_menu() {
        compare(Rules.shownEntries().map(function (e) { return e.header }),
                ["SBUS", "SPKT", "PPM", "LB2", "HERELINK", "MAVLINK"])
    }

    // The entry each RADIO_TYPE value selects on opening.
    function test_entry_for_type_data() {
        var want = { 1: "SBUS", 2: "", 3: "", 4: "SPKT", 5: "SPKT", 6: "PPM", 7: "", 8: "", 9: "", 10: "LB2", 11: "LB2",
                     12: "", 13: "SBUS", 14: "HERELINK", 15: "MAVLINK", 16: "MAVLINK", 17: "MAVLINK", 18: "MAVLINK",
                     19: "MAVLINK" }
        var rows = []
        for (var t = 1; t <= 19; ++t)
            rows.push({ tag: "type " + t, v: t, e: want[t] })
        rows.push({ tag: "256 OR 6", v: 256 | 6, e: "PPM" })
        rows.push({ tag: "256 OR 17 (Entire Viradari)", v: 273, e: "MAVLINK" })
        rows.push({ tag: "256 OR 1", v: 257, e: "SBUS" })
        rows.push({ tag: "unknown 42", v: 42, e: "" })
        rows.push({ tag: "no value yet", v: -256, e: "" })
        rows.push({ tag: "float from the buffer", v: 6.0, e: "PPM" })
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

    // header, RADIO_TYPE slot, slot 202, connected, change flag -> written (-1 none)
    function test_default_write_data() {
        return [
            { tag: "SBUS over 1: nothing", h: "SBUS", v: 1, m: 0, c: true, f: true, w: -1 },
            { tag: "SBUS over 13: nothing", h: "SBUS", v: 13, m: 0, c: true, f: true, w: -1 },
            { tag: "SBUS over 6: 1", h: "SBUS", v: 6, m: 0, c: true, f: true, w: 1 },
            { tag: "SPKT over 4: nothing", h: "SPKT", v: 4, m: 0, c: true, f: true, w: -1 },
            { tag: "SPKT over 1: 5", h: "SPKT", v: 1, m: 0, c: true, f: true, w: 5 },
            { tag: "PPM always", h: "PPM", v: 6, m: 0, c: true, f: true, w: 6 },
            { tag: "PPM with the mode flag: 262", h: "PPM", v: 1, m: 1, c: true, f: true, w: 262 },
            { tag: "LB2 over 11: nothing", h: "LB2", v: 11, m: 0, c: true, f: true, w: -1 },
            { tag: "LB2 over 6: 10", h: "LB2", v: 6, m: 0, c: true, f: true, w: 10 },
            { tag: "HERELINK always", h: "HERELINK", v: 14, m: 0, c: true, f: true, w: 14 },
            { tag: "MAVLINK over 16: nothing", h: "MAVLINK", v: 16, m: 0, c: true, f: true, w: -1 },
            { tag: "MAVLINK over Custom 1: nothing", h: "MAVLINK", v: 17, m: 0, c: true, f: true, w: -1 },
            { tag: "MAVLINK over Custom 3: nothing", h: "MAVLINK", v: 19, m: 0, c: true, f: true, w: -1 },
            { tag: "MAVLINK over SBUS: 15", h: "MAVLINK", v: 1, m: 0, c: true, f: true, w: 15 },
            { tag: "MAVLINK with the mode flag: 273", h: "MAVLINK", v: 1, m: 1, c: true, f: true, w: 273 },
            { tag: "not connected", h: "SBUS", v: 6, m: 0, c: false, f: true, w: -1 },
            { tag: "no change asked for", h: "SBUS", v: 6, m: 0, c: true, f: false, w: -1 },
            { tag: "unknown entry", h: "NONE", v: 6, m: 0, c: true, f: true, w: -1 }
        ]
    }
    function test_default_write(row) { compare(Rules.defaultWrite(row.h, row.v, row.m, row.c, row.f), row.w) }

    function test_layout_data() {
        return [
            { tag: "SBUS tilt", k: "sbus", f: "TILT", ch: 65, live: 66, sm: 67, sa: 68 },
            { tag: "SBUS pan", k: "sbus", f: "PAN", ch: 73, live: 74, sm: 75, sa: -1 },
            { tag: "SBUS mode", k: "sbus", f: "MODE", ch: 61, live: 62, sm: -1, sa: -1 },
            { tag: "PPM tilt speed", k: "ppm", f: "TILT SPEED", ch: 103, live: 104, sm: -1, sa: -1 },
            { tag: "PPM roll", k: "ppm", f: "ROLL", ch: 113, live: 114, sm: 115, sa: 116 },
            { tag: "Spektrum tilt", k: "spektrum", f: "TILT", ch: 87, live: 88, sm: 90, sa: 91 },
            { tag: "Spektrum pan speed", k: "spektrum", f: "PAN SPEED", ch: 84, live: 85, sm: -1, sa: -1 }
        ]
    }
    function test_layout(row) {
        compare(Rules.channelSlot(row.k, row.f), row.ch)
        compare(Rules.liveSlot(row.k, row.f), row.live)
        compare(Rules.smoothSlot(row.k, row.f), row.sm)
        compare(Rules.speedAngleSlot(row.k, row.f), row.sa)
    }

    function test_live_shown() {
        verify(!Rules.liveShown(0))
        verify(Rules.liveShown(1))
        verify(Rules.liveShown(18))
        verify(!Rules.liveShown(-256))
    }

    // Each reverse switch changes only its own JOY_AXIS bit, whatever the others hold.
    function test_reverse_bits_data() {
        var rows = []
        var axes = [{ a: "TILT", bit: 0 }, { a: "PAN", bit: 1 }, { a: "ROLL", bit: 2 }]
        for (var i = 0; i < axes.length; ++i) {
            var b = 1 << axes[i].bit
            rows.push({ tag: axes[i].a + " on, others set", j: 0x7F & ~b, a: axes[i].a, on: true, w: 0x7F })
            rows.push({ tag: axes[i].a + " off, others set", j: 0x7F, a: axes[i].a, on: false, w: 0x7F & ~b })
            rows.push({ tag: axes[i].a + " on, others clear", j: 0, a: axes[i].a, on: true, w: b })
            rows.push({ tag: axes[i].a + " off, others clear", j: b, a: axes[i].a, on: false, w: 0 })
        }
        rows.push({ tag: "drift bit 4 kept on roll", j: 0x10, a: "ROLL", on: true, w: 0x14 })
        rows.push({ tag: "request bit 7 not sent back", j: 0x80 | 0x08, a: "TILT", on: true, w: 0x09 })
        rows.push({ tag: "unknown value writes nothing", j: -256, a: "TILT", on: true, w: -1 })
        return rows
    }
    function test_reverse_bits(row) {
        compare(Rules.reverseWrite(row.j, Rules.reverseSlot[row.a], row.on), row.w)
    }

    function test_reverse_shown() {
        verify(Rules.reverseOn(0x05, 124))
        verify(!Rules.reverseOn(0x05, 127))
        verify(Rules.reverseOn(0x05, 149))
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
        compare(Rules.modIndex(17, 0), 3)
        compare(Rules.modIndex(17, 1), 2, "the mode flag shows Entire Viradari")
        compare(Rules.modIndex(1, 0), -1)
        compare(Rules.compIdIndex(171), 1)
    }
}
