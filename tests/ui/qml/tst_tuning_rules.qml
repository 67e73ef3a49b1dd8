import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/TuningRules.js" as Rules
import "qrc:/Helper/CalibrationFlow.js" as Flow

TestCase {
    name: "TuningRules"

    function test_menu_data() {
        return [
            { tag: "version 1: six entries, no MOTOR", v1: true,
              entries: ["STIFFNESS", "FOLLOW", "CONTROLS", "IMU", "ROTATION"] },
            { tag: "version 2: MOTOR last", v1: false,
              entries: ["STIFFNESS", "FOLLOW", "CONTROLS", "IMU", "ROTATION", "MOTOR"] }
        ]
    }
    function test_menu(row) {
        var e = Rules.menuEntries(row.v1)
        compare(e.map(function (x) { return x.header }), row.entries)
        verify(e.every(function (x) { return x.page.indexOf("qrc:/Screen/General/Screen_Settings_") === 0 }))
    }

    // model, firmware (as the gimbal model gives it), base mode, serial code, debug
    function test_autotune_offered_data() {
        return [
            { tag: "Wren U 7.8.1", m: 0x3A, fw: "7.8.1", b: 0, s: 140, d: false, r: true },
            { tag: "7.10.0 compares as numbers", m: 0x3A, fw: "7.10.0", b: 0, s: 140, d: false, r: true },
            { tag: "7.7.3 exactly", m: 0x22, fw: "7.7.3", b: 0, s: 140, d: false, r: true },
            { tag: "7.7.2 too old", m: 0x22, fw: "7.7.2", b: 0, s: 140, d: false, r: false },
            { tag: "7.7.3 on 0x44", m: 0x44, fw: "7.7.3", b: 0, s: 140, d: false, r: true },
            { tag: "6.9.9 too old", m: 0x08, fw: "6.9.9", b: 0, s: 140, d: false, r: false },
            { tag: "model not in the list", m: 0x0D, fw: "8.0.0", b: 0, s: 140, d: false, r: false },
            { tag: "base mode not 0", m: 0xAA, fw: "8.0.0", b: 170, s: 140, d: false, r: false },
            { tag: "serial code not 140", m: 0xAA, fw: "8.0.0", b: 0, s: 1, d: false, r: false },
            { tag: "no values yet", m: -256, fw: "", b: -256, s: -256, d: false, r: false },
            { tag: "debug always", m: 0x0D, fw: "1.0.0", b: 3, s: 1, d: true, r: true }
        ]
    }
    function test_autotune_offered(row) {
        compare(Rules.autoTuneOffered(row.m, row.fw, row.b, row.s, row.d), row.r)
    }

    function test_visibility_data() {
        return [
            { tag: "damping hidden for 170/170", f: "damping", a: 170, b: 170, r: false },
            { tag: "damping shown for 170/0", f: "damping", a: 170, b: 0, r: true },
            { tag: "damping shown for 0x3A", f: "damping", a: 0x3A, b: 0, r: true },
            { tag: "pan limits on 0x0D", f: "pan", a: 0x0D, r: true },
            { tag: "no pan limits on 0x3A", f: "pan", a: 0x3A, r: false },
            { tag: "oval offset on 7", f: "oval", a: 7, r: true },
            { tag: "oval offset on 8", f: "oval", a: 8, r: true },
            { tag: "no oval offset on 6", f: "oval", a: 6, r: false },
            { tag: "no oval offset without a version", f: "oval", a: -256, r: false }
        ]
    }
    function test_visibility(row) {
        var r = row.f === "damping" ? Rules.dampingShown(row.a, row.b)
              : row.f === "pan" ? Rules.panLimitsShown(row.a) : Rules.ovalOffsetShown(row.a)
        compare(r, row.r)
    }

    function test_defaults() {
        compare(Rules.defaults.map(function (d) { return d.name + "=" + d.value }),
                ["GYRO_LPF=5", "YAW_I=2", "PITCH_POWER=44", "ROLL_POWER=32", "YAW_POWER=35", "PITCH_P=53",
                 "ROLL_P=33", "YAW_P=44", "PITCH_I=120"])
    }

    function test_autotune_results_data() {
        return [
            { tag: "all in range", v: [60, 40, 50, 30, 45, 32], r: true },
            { tag: "tilt stiffness 255", v: [255, 40, 50, 30, 45, 32], r: false },
            { tag: "pan stiffness never filled", v: [60, 40, 50, 30, -256, 32], r: false },
            { tag: "pan hold strength never filled", v: [60, 40, 50, 30, 45, -256], r: false },
            { tag: "pan stiffness 255", v: [60, 40, 50, 30, 255, 32], r: false },
            { tag: "cleared result 0", v: [60, 40, 50, 0, 45, 32], r: false },
            { tag: "254 and 1 pass", v: [254, 1, 254, 1, 254, 1], r: true },
            { tag: "not a number", v: [60, 40, 50, 30, 45, "x"], r: false },
            { tag: "five results", v: [60, 40, 50, 30, 45], r: false }
        ]
    }
    function test_autotune_results(row) { compare(Rules.autoTuneResultsValid(row.v), row.r) }

    // Debug values 9 to 14 interleave stiffness and hold strength per axis.
    function test_autotune_results_from_debug_values() {
        var debug = [1, 2, 3, 4, 5, 6, 7, 8, 61, 31, 41, 21, 51, 11]
        compare(Rules.autoTuneResults(debug), [61, 41, 51, 31, 21, 11])
        compare(Rules.autoTuneWrites.map(function (w) { return w.name }),
                ["PITCH_P", "ROLL_P", "YAW_P", "PITCH_POWER", "ROLL_POWER", "YAW_POWER"])
        compare(Rules.autoTuneResults([]).length, 6)
        verify(!Rules.autoTuneResultsValid(Rules.autoTuneResults([])))
    }

    function test_autotune_result_shown_data() {
        return [
            { tag: "negative", v: -3, r: 0 },
            { tag: "value", v: 41, r: 41 },
            { tag: "float from the stream", v: 40.9999, r: 41 },
            { tag: "never reported", v: undefined, r: "---" }
        ]
    }
    function test_autotune_result_shown(row) { compare(Rules.resultShown(row.v), row.r) }

    function test_pass_phrase_answer_data() {
        return [
            { tag: "accel right", t: "imu_accel_advance", ok: true, r: { kind: "imu", arg: 0, status: true } },
            { tag: "gyro right", t: "imu_gyro_advance", ok: true, r: { kind: "imu", arg: 1, status: true } },
            { tag: "gyro cancel", t: "imu_gyro_advance", ok: false, r: { kind: "imu", arg: 1, status: false } },
            { tag: "motor right", t: "motor_calib", ok: true, r: { kind: "motor", arg: 1, status: true } },
            { tag: "motor cancel", t: "motor_calib", ok: false, r: { kind: "motor", arg: 0, status: false } }
        ]
    }
    function test_pass_phrase_answer(row) { compare(Rules.passPhraseAnswer(row.t, row.ok), row.r) }

    // The dialogs' steps: a sequence of events and the state it ends in.
    function test_imu_flow_data() {
        return [
            { tag: "done", ev: ["ok", "finished_ok"], r: "done" },
            { tag: "refused at once", ev: ["ok", "finished_failed"], r: "failed" },
            { tag: "timeout", ev: ["ok", "timeout"], r: "timeout" },
            { tag: "finish before OK ignored", ev: ["finished_ok"], r: "ask" },
            { tag: "late finish after timeout ignored", ev: ["ok", "timeout", "finished_ok"], r: "timeout" },
            { tag: "retry after failure", ev: ["ok", "finished_failed", "ok"], r: "running" }
        ]
    }
    function test_imu_flow(row) {
        var s = "ask"
        row.ev.forEach(function (e) { s = Flow.imuNext(s, e) })
        compare(s, row.r)
    }

    function test_motor_flow_data() {
        return [
            { tag: "finished before the start does not count", ev: ["ok", "finished", "finished"], r: "running" },
            { tag: "busy then finished", ev: ["ok", "finished", "busy", "busy", "finished"], r: "done" },
            { tag: "never started", ev: ["ok", "finished", "no_start"], r: "failed" },
            { tag: "timeout while busy", ev: ["ok", "busy", "timeout"], r: "failed" },
            { tag: "try again clears the start", ev: ["ok", "busy", "timeout", "ok", "finished"], r: "running" }
        ]
    }
    function test_motor_flow(row) {
        var s = { state: "ask", started: false }
        row.ev.forEach(function (e) { s = Flow.motorNext(s, e) })
        compare(s.state, row.r)
    }

    function test_home_flow_data() {
        return [
            { tag: "busy then idle", ev: ["ok", "idle", "busy", "idle"], r: "done" },
            { tag: "idle alone is not done", ev: ["ok", "idle", "idle"], r: "running" },
            { tag: "timeout", ev: ["ok", "timeout"], r: "timeout" }
        ]
    }
    function test_home_flow(row) {
        var s = { state: "ask", seen: false }
        row.ev.forEach(function (e) { s = Flow.homeNext(s, e) })
        compare(s.state, row.r)
    }

    function test_autotune_flow_data() {
        return [
            { tag: "motors off", motors: false, ev: [], r: "motors_error" },
            { tag: "success", motors: true, ev: ["ok", "tunning_start", "tunning_ok"], r: "done" },
            { tag: "ok without start", motors: true, ev: ["ok", "tunning_ok"], r: "failed" },
            { tag: "refused", motors: true, ev: ["ok", "tunning_start", "tunning_false"], r: "failed" },
            { tag: "no start in 10 s", motors: true, ev: ["ok", "start_timeout"], r: "failed" },
            { tag: "start watch after start", motors: true, ev: ["ok", "tunning_start", "start_timeout"], r: "processing" },
            { tag: "stop ignores later signals", motors: true, ev: ["ok", "tunning_start", "stop", "tunning_ok"], r: "confirm" }
        ]
    }
    function test_autotune_flow(row) {
        var s = Flow.autoTuneOpen(row.motors)
        row.ev.forEach(function (e) { s = Flow.autoTuneNext(s, e) })
        compare(s.state, row.r)
    }

    // Progress codes as the gimbal sends them, repeated as the status stream repeats them.
    function test_six_position_flow_data() {
        return [
            { tag: "stale codes before the first side", ev: ["ok", 0, 7, 0], state: "running", side: 0, done: 0 },
            { tag: "first side", ev: ["ok", 1, 1], state: "running", side: 1, done: 0 },
            { tag: "third side", ev: ["ok", 1, 2, 2, 3], state: "running", side: 3, done: 2 },
            { tag: "skipped report", ev: ["ok", 1, 4], state: "running", side: 4, done: 3 },
            { tag: "all six", ev: ["ok", 1, 2, 3, 4, 5, 6, 0], state: "done", side: 0, done: 6 },
            { tag: "fails on side four", ev: ["ok", 1, 2, 3, 4, 7, 7], state: "failed", side: 4, done: 3 },
            { tag: "failure is kept", ev: ["ok", 1, 7, 0, 2], state: "failed", side: 1, done: 0 },
            { tag: "retry starts over", ev: ["ok", 1, 2, 7, "ok", 7], state: "running", side: 0, done: 0 },
            { tag: "timeout", ev: ["ok", 1, 2, "timeout", 3], state: "timeout", side: 2, done: 1 },
            { tag: "unknown code ignored", ev: ["ok", 1, 2, 9], state: "running", side: 2, done: 1 },
            { tag: "nothing before OK", ev: [1, 2, 0], state: "ask", side: 0, done: 0 }
        ]
    }
    function test_six_position_flow(row) {
        var s = Flow.sixOpen()
        row.ev.forEach(function (e) { s = Flow.sixNext(s, e) })
        compare(s.state, row.state)
        compare(s.side, row.side)
        compare(s.done, row.done)
    }

    function test_six_position_tiles_data() {
        return [
            { tag: "measuring side 3", ev: ["ok", 1, 2, 3], tiles: ["done", "done", "now", "waiting", "waiting", "waiting"] },
            { tag: "failed on side 2", ev: ["ok", 1, 2, 7], tiles: ["done", "failed", "waiting", "waiting", "waiting", "waiting"] },
            { tag: "all done", ev: ["ok", 1, 6, 0], tiles: ["done", "done", "done", "done", "done", "done"] },
            { tag: "before the first side", ev: ["ok"], tiles: ["waiting", "waiting", "waiting", "waiting", "waiting", "waiting"] }
        ]
    }
    function test_six_position_tiles(row) {
        var s = Flow.sixOpen()
        row.ev.forEach(function (e) { s = Flow.sixNext(s, e) })
        for (var side = 1; side <= 6; ++side)
            compare(Flow.sixSideState(s, side), row.tiles[side - 1], "side " + side)
    }

    // Every side has its own name and words, so the user can tell them apart.
    function test_six_sides_named() {
        compare(Flow.sixSides.length, 6)
        var titles = {}
        Flow.sixSides.forEach(function (d) {
            verify(d.words.length > 10, d.title)
            verify(!titles[d.title], d.title)
            titles[d.title] = true
        })
    }
}
