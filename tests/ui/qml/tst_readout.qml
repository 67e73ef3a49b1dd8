import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/Readout.js" as Readout

// Reported values as the gauges, monitor and charts show them.
TestCase {
    name: "Readout"

    function test_fixed_data() {
        return [
            { tag: "tiny negative angle is zero", v: -0.04, d: 1, text: "0.0" },
            { tag: "tiny negative delta is zero", v: -0.0004, d: 3, text: "0.000" },
            { tag: "negative zero", v: -0, d: 1, text: "0.0" },
            { tag: "negative kept when it shows", v: -0.26, d: 1, text: "-0.3" },
            { tag: "positive", v: 12.5, d: 2, text: "12.50" },
            { tag: "text of a number", v: "7", d: 1, text: "7.0" },
            { tag: "unknown", v: undefined, d: 1, text: "---" },
            { tag: "not a number", v: NaN, d: 3, text: "---" },
            { tag: "empty", v: "", d: 2, text: "---" }
        ]
    }
    function test_fixed(data) {
        compare(Readout.fixed(data.v, data.d), data.text)
    }
}
