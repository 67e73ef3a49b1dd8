import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/FirmwareVersion.js" as Version

// The unique-id halves of the information page and the numeric version order.
TestCase {
    name: "FirmwareVersion"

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
}
