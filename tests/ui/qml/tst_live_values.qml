import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/LiveValues.js" as Live
import "qrc:/Helper"

// Live values read as no value while no gimbal is connected; parameters keep theirs.
TestCase {
    name: "LiveValues"

    function buffer() {
        var b = []
        for (var i = 0; i < 255; ++i)
            b.push(i + 1000)
        return b
    }

    function test_slots_data() {
        return [
            { tag: "motors", i: 0, live: true }, { tag: "mode", i: 1, live: true },
            { tag: "tilt angle", i: 2, live: true }, { tag: "pan angle", i: 8, live: true },
            { tag: "debug 8", i: 18, live: true }, { tag: "stiffness (parameter)", i: 19, live: false },
            { tag: "SBUS tilt channel number (parameter)", i: 65, live: false },
            { tag: "SBUS tilt channel value", i: 66, live: true },
            { tag: "Spektrum roll value", i: 93, live: true }, { tag: "PPM pan value", i: 118, live: true },
            { tag: "battery", i: 128, live: true }, { tag: "battery good", i: 129, live: true },
            { tag: "IMU error", i: 133, live: true }, { tag: "firmware version", i: 134, live: false },
            { tag: "model code", i: 140, live: false }, { tag: "input type", i: 141, live: true },
            { tag: "serial flag", i: 143, live: false }, { tag: "inverted mounting", i: 150, live: true },
            { tag: "debug 14", i: 195, live: true }, { tag: "base mode", i: 196, live: false },
            { tag: "port errors", i: 201, live: true }
        ]
    }
    function test_slots(row) {
        compare(Live.isLive(row.i), row.live)
        var b = buffer()
        compare(Live.shown(b, true)[row.i], row.i + 1000)
        compare(Live.shown(b, false)[row.i], row.live ? -256 : row.i + 1000)
        compare(b[row.i], row.i + 1000, "the session's list itself is not touched")
    }

    V_DataBuffer { id: data }

    function test_buffer_masks_when_the_gimbal_goes() {
        data._live = true
        data.refresh(buffer())
        compare(data.at(128), 1128)
        compare(data.at(19), 1019)
        data._live = false
        compare(data.at(128), -256, "masked at once, before the next refresh")
        compare(data.at(2), -256)
        compare(data.at(19), 1019)
        data.refresh(buffer())
        compare(data.at(1), -256, "and on every refresh while lost")
        data._live = true
        data.refresh(buffer())
        compare(data.at(1), 1001)
    }
}
