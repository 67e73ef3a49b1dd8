import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/StatusRules.js" as Rules

TestCase {
    name: "StatusRules"

    function test_battery_data() {
        return [
            { tag: "millivolts", raw: 12340, text: "12.34" },
            { tag: "volts", raw: 11.1, text: "11.1" },
            { tag: "trailing zeros dropped", raw: 16000, text: "16" },
            { tag: "two decimals", raw: 12.345678, text: "12.35" },
            { tag: "too low", raw: 4.2, text: "-.---" },
            { tag: "exactly 5", raw: 5, text: "-.---" },
            { tag: "5 V in millivolts", raw: 5000, text: "-.---" },
            { tag: "no value yet", raw: -256, text: "-.---" },
            { tag: "empty buffer", raw: 0, text: "-.---" },
            { tag: "1000 stays volts", raw: 1000, text: "1000" },
            { tag: "1000.6 rounds above 1000", raw: 1000.6, text: "-.---" },
            { tag: "not a number", raw: "x", text: "-.---" }
        ]
    }
    function test_battery(row) { compare(Rules.batteryText(row.raw), row.text) }

    function test_mode_data() {
        return [{ tag: "lock", v: 1, text: "LOCK" }, { tag: "follow", v: 2, text: "FOLLOW" },
                { tag: "mapping", v: 3, text: "MAPPING" }, { tag: "none yet", v: -256, text: "---" },
                { tag: "zero", v: 0, text: "---" }, { tag: "four", v: 4, text: "---" }]
    }
    function test_mode(row) { compare(Rules.modeText(row.v), row.text) }

    function test_rc_data() {
        var texts = ["SBUS", "JOYSTICK", "PC", "SPKT", "SPKT", "PPM", "SYNC", "CALIB", "TLAP", "LB2", "LB2",
                     "SYNC", "SBUS", "HERELINK", "MAVLINK", "...", "..."]
        var rows = texts.map(function (t, i) { return { tag: "type " + (i + 1), v: i + 1, text: t } })
        rows.push({ tag: "type 0", v: 0, text: "..." })
        rows.push({ tag: "type 18", v: 18, text: "..." })
        rows.push({ tag: "no value", v: -256, text: "..." })
        rows.push({ tag: "float from a parameter", v: 6.0, text: "PPM" })
        return rows
    }
    function test_rc(row) { compare(Rules.rcText(row.v), row.text) }

    function test_imu_label_data() {
        return [
            { tag: "module name wins", name: "BMI088-X", err: true, type: 1, text: "BMI088-X" },
            { tag: "no name, error, type 1", name: -256, err: true, type: 1, text: "BMI" },
            { tag: "no name, error, type 0", name: -256, err: true, type: 0, text: "ICM" },
            { tag: "no name, error, other type", name: -256, err: true, type: 2, text: "IMU" },
            { tag: "no name, no error", name: -256, err: false, type: 1, text: "IMU" },
            { tag: "error not exactly true", name: -256, err: 1, type: 1, text: "IMU" },
            { tag: "empty name", name: "", err: false, type: 0, text: "IMU" }
        ]
    }
    function test_imu_label(row) { compare(Rules.imuLabel(row.name, row.err, row.type), row.text) }

    function test_encoder_label_data() {
        return [{ tag: "name", name: "AS5048", text: "AS5048" }, { tag: "no value", name: -256, text: "ENCODER" },
                { tag: "empty", name: "", text: "ENCODER" }]
    }
    function test_encoder_label(row) { compare(Rules.encoderLabel(row.name), row.text) }

    function test_error_flags_data() {
        return [{ tag: "error", v: true, good: false }, { tag: "clear", v: false, good: true },
                { tag: "not received", v: -256, good: true }]
    }
    function test_error_flags(row) { compare(Rules.isGood(row.v), row.good) }
}
