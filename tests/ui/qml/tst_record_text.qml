import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/RecordText.js" as RT

// The replay page's texts and the lists it exchanges with the playback store.
TestCase {
    name: "RecordText"

    function test_time_text_data() {
        return [
            { tag: "tick 1", k: 1, text: "00:00:0020" }, { tag: "tick 4", k: 4, text: "00:00:0080" },
            { tag: "tick 5", k: 5, text: "00:00:100" }, { tag: "tick 50", k: 50, text: "00:01:000" },
            { tag: "tick 51", k: 51, text: "00:01:0020" }, { tag: "one minute", k: 3000, text: "01:00:000" },
            { tag: "ten minutes and more", k: 30555, text: "10:11:100" }
        ]
    }
    function test_time_text(row) { compare(RT.timeText(row.k), row.text) }

    function test_clock_data() {
        return [
            { tag: "start", n: 0, text: "00:00:000" }, { tag: "tenths", n: 7, text: "00:00:700" },
            { tag: "a second", n: 10, text: "00:01:000" }, { tag: "a minute", n: 600, text: "01:00:000" },
            { tag: "99 minutes", n: 99 * 600 + 599, text: "99:59:900" }, { tag: "starts again", n: 100 * 600, text: "00:00:000" }
        ]
    }
    function test_clock(row) { compare(RT.clockText(row.n), row.text) }

    function test_totals_data() {
        return [{ tag: "50 samples", n: 50, len: "Total length: 1 [s]" }, { tag: "none", n: 0, len: "Total length: 0 [s]" },
                { tag: "75 samples", n: 75, len: "Total length: 1.5 [s]" }]
    }
    function test_totals(row) {
        compare(RT.lengthText(row.n), row.len)
        compare(RT.pointsText(row.n), "Total points: " + row.n)
        compare(RT.currentText(3, row.n), "Current points: 3/" + row.n)
    }

    function test_sample_line() {
        compare(RT.sampleLine({ index: 7, time: "00:00:140", tilt: 10.004, roll: -0.5, pan: 33.333 }),
                "7. 00:00:140  >>  T[10] R[-0.5] P[33.33]")
    }

    function test_recording_list_round_trip() {
        var samples = [{ index: 1, time: "00:00:0020", tilt: 10, roll: 0.5, pan: -3 },
                       { index: 2, time: "00:00:0040", tilt: 10.25, roll: 0, pan: -2.5 }]
        var list = RT.recordingList(samples)
        compare(list.length, 1 + 5 * 2)
        compare(list[0], 20)
        // The store hands back texts, five per point.
        var loaded = list.slice(1).map(function (v) { return String(v) })
        compare(RT.samplesFromLoaded(loaded), samples)
        // A trailing partial group is not read.
        compare(RT.samplesFromLoaded(loaded.concat(["3", "00:00:0060"])).length, 2)
    }

    function test_file_label_and_names_data() {
        return [{ tag: "demo.xml", f: "demo.xml", label: "demo" }, { tag: "two dots", f: "a.b.xml", label: "a" },
                { tag: "no dot", f: "plain", label: "plain" }]
    }
    function test_file_label_and_names(row) { compare(RT.fileLabel(row.f), row.label) }
    function test_name_accepted() {
        verify(RT.nameAccepted("demo"))
        verify(!RT.nameAccepted(""))
        verify(!RT.nameAccepted("../x"))
        verify(!RT.nameAccepted("a---b"))
    }
}
