import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/FirmwareVersion.js" as Version
import "qrc:/Helper/JoyAxisBits.js" as Joy

// The unique-id halves of the information page, the numeric version order,
// and the JOY_AXIS single-bit edits of the switches.
TestCase {
    name: "FirmwareAndJoyAxis"

    function test_udid_data() {
        return [
            { tag: "low half", v: "12599 - 20753 - 67 - ", text: "12599 - 20753 - 67 -" },
            { tag: "high half", v: "8249 - 22617 - 38", text: "8249 - 22617 - 38" },
            { tag: "zero", v: 0, text: "---" },
            { tag: "never filled", v: -256, text: "---" },
            { tag: "empty text", v: "", text: "---" },
            { tag: "undefined", v: undefined, text: "---" },
            { tag: "a flag is no id", v: false, text: "---" }
        ]
    }
    function test_udid(row) { compare(Version.udidText(row.v), row.text) }

    function test_version_order_data() {
        return [
            { tag: "7.10.0 is newer than 7.9.0", a: "7.10.0", b: "7.9.0", c: 1 },
            { tag: "1.10.0 is newer than 1.9.0", a: "1.10.0", b: "1.9.0", c: 1 },
            { tag: "8.0.0 is newer than 7.10.3", a: [8, 0, 0], b: [7, 10, 3], c: 1 },
            { tag: "equal", a: "7.8.1", b: [7, 8, 1], c: 0 },
            { tag: "tag letter dropped", a: "v7.8.2", b: "7.8.1", c: 1 },
            { tag: "missing part is zero", a: ["7", "8", "1", "0"], b: [7, 8, 1], c: 0 },
            { tag: "fourth part counts", a: ["7", "8", "1", "2"], b: [7, 8, 1], c: 1 },
            { tag: "older", a: "7.7.3", b: "7.10.0", c: -1 },
            { tag: "text parts from a release", a: ["7", "9", "0"], b: [7, 8, 1], c: 1 }
        ]
    }
    function test_version_order(row) {
        compare(Version.compare(row.a, row.b), row.c)
        compare(Version.compare(row.b, row.a), -row.c)
        compare(Version.isNewer(row.a, row.b), row.c > 0)
    }

    // Each switch slot against a value with every other bit set and one with
    // every other bit clear, switched on and off.
    function test_joy_axis_single_bit_data() {
        var rows = []
        var names = ["tilt reverse", "pan reverse", "roll reverse", "home return", "pan drift", "tilt/roll drift", "pan abs"]
        for (var bit = 0; bit < 7; ++bit) {
            var b = 1 << bit
            var others = 0x7F & ~b
            rows.push({ tag: names[bit] + " on, others set", slot: Joy.slots[bit], cur: others, on: true, want: 0x7F })
            rows.push({ tag: names[bit] + " off, others set", slot: Joy.slots[bit], cur: 0x7F, on: false, want: others })
            rows.push({ tag: names[bit] + " on, others clear", slot: Joy.slots[bit], cur: 0, on: true, want: b })
            rows.push({ tag: names[bit] + " off, others clear", slot: Joy.slots[bit], cur: b, on: false, want: 0 })
            rows.push({ tag: names[bit] + " on, already on", slot: Joy.slots[bit], cur: b, on: true, want: b })
        }
        return rows
    }
    function test_joy_axis_single_bit(row) {
        compare(Joy.edit(row.cur, row.slot, row.on), row.want)
    }

    function test_joy_axis_edges_data() {
        return [
            { tag: "home return keeps pan abs (bit 6)", slot: 161, cur: 0x40, on: true, want: 0x48 },
            { tag: "pan axis keeps pan abs", slot: 170, cur: 0x40 | 0x10, on: false, want: 0x40 },
            { tag: "value as a float from the parameter", slot: 161, cur: 69.0, on: false, want: 69 & ~8 },
            { tag: "the gimbal's request flag is not sent back", slot: 161, cur: 0xFF, on: false, want: 0x77 },
            { tag: "nothing received yet", slot: 161, cur: -256, on: true, want: -1 },
            { tag: "no value", slot: 161, cur: undefined, on: true, want: -1 },
            { tag: "not a JOY_AXIS slot", slot: 157, cur: 0, on: true, want: -1 }
        ]
    }
    function test_joy_axis_edges(row) { compare(Joy.edit(row.cur, row.slot, row.on), row.want) }

    function test_joy_axis_slots() {
        compare(Joy.bitOfSlot(161), 3)
        compare(Joy.bitOfSlot(170), 4)
        compare(Joy.bitOfSlot(185), 6)
        compare(Joy.bitOfSlot(124), 0)
        verify(Joy.isSet(0x08, 3))
        verify(!Joy.isSet(0x08, 4))
        verify(!Joy.isSet(-256, 3))
    }
}
