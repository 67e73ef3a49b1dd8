import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/ValueEditor.js" as Editor

// The value editors' number rules: steps, wire values, typed text and when a
// write is read back by name alone.
Item {
    id: stage
    width: 600
    height: 400

    TestCase {
        id: test
        name: "ValueEditor"

        function test_wire_values_data() {
            return [
                { tag: "two decimals up", value: 1.25, digits: 2, dir: 1, channel: false, wire: 126 },
                { tag: "two decimals down", value: 1.25, digits: 2, dir: -1, channel: false, wire: 124 },
                { tag: "whole units", value: 40, digits: 0, dir: 1, channel: false, wire: 41 },
                { tag: "one decimal", value: 0.1, digits: 1, dir: 1, channel: false, wire: 2 },
                { tag: "channel", value: 5, digits: 0, dir: 0, channel: true, wire: 4 },
                { tag: "channel stepped", value: 5, digits: 0, dir: 1, channel: true, wire: 5 }
            ]
        }
        function test_wire_values(row) {
            var v = row.dir === 0 ? row.value : Editor.step(row.value, row.digits, row.dir, -1000, 1000)
            compare(Editor.horizontalWireValue(v, row.digits, row.channel), row.wire)
        }

        function test_step_clamps_to_limits() {
            compare(Editor.step(9.99, 2, 1, -10, 10), 10)
            compare(Editor.step(10, 2, 1, -10, 10), 10)
            compare(Editor.step(-10, 0, -1, -10, 10), -10)
        }

        function test_read_back_rule_data() {
            return [{ tag: "7.0 reads all", x: 7, y: 0, single: false }, { tag: "6.1 reads one", x: 6, y: 1, single: true },
                    { tag: "5.9 reads all", x: 5, y: 9, single: false }, { tag: "7.2 reads one", x: 7, y: 2, single: true },
                    { tag: "unknown version", x: -256, y: -256, single: false }]
        }
        function test_read_back_rule(row) { compare(Editor.readBackSingle(row.x, row.y), row.single) }

        function test_typing_filter_data() {
            return [{ tag: "minus alone", text: "-", ok: true }, { tag: "in range", text: "-9999", ok: true },
                    { tag: "decimal", text: "12.5", ok: true }, { tag: "too big", text: "10000", ok: false },
                    { tag: "letters", text: "1a", ok: false }, { tag: "too long", text: "1.000000000", ok: false }]
        }
        function test_typing_filter(row) { compare(Editor.acceptsHorizontalText(row.text), row.ok) }
    }
}
