import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/ValueEditor.js" as Editor

// The value editors' number rules: steps and when a write is read back by
// name alone.
Item {
    id: stage
    width: 600
    height: 400

    TestCase {
        id: test
        name: "ValueEditor"

        function test_step_data() {
            return [
                { tag: "two decimals up", value: 1.25, digits: 2, dir: 1, shown: 1.26 },
                { tag: "two decimals down", value: 1.25, digits: 2, dir: -1, shown: 1.24 },
                { tag: "whole units", value: 40, digits: 0, dir: 1, shown: 41 },
                { tag: "one decimal", value: 0.1, digits: 1, dir: 1, shown: 0.2 }
            ]
        }
        function test_step(row) { compare(Editor.step(row.value, row.digits, row.dir, -1000, 1000), row.shown) }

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
    }
}
