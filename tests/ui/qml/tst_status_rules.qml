import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/StatusRules.js" as Rules

TestCase {
    name: "StatusRules"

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
