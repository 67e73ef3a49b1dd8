import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/FirmwareVersion.js" as Versions
import "qrc:/Helper/UpgradeStates.js" as States

// Version order, the catalogue's action rule, and the upgrade screens' texts.
TestCase {
    name: "UpgradeRules"

    function test_compare_data() {
        return [
            { tag: "1.10.0 newer than 1.9.0", a: "1.10.0", b: "1.9.0", c: 1 },
            { tag: "1.9.0 older than 1.10.0", a: "1.9.0", b: "1.10.0", c: -1 },
            { tag: "2.0.0 newer than 1.5.0", a: "2.0.0", b: "1.5.0", c: 1 },
            { tag: "1.5.0 older than 2.0.0", a: "1.5.0", b: "2.0.0", c: -1 },
            { tag: "equal", a: "7.2.1", b: "7.2.1", c: 0 },
            { tag: "leading v", a: "v7.2.1", b: "7.2.1", c: 0 },
            { tag: "suffix ignored", a: "1.2.3_Beta", b: "1.2.3", c: 0 },
            { tag: "suffix with dash", a: "1.2.4-rc1", b: "1.2.3", c: 1 },
            { tag: "missing part is zero", a: "1.5", b: "1.5.0", c: 0 },
            { tag: "more parts newer", a: "1.4.9.7", b: "1.4.9", c: 1 },
            { tag: "appcast order", a: "1.4.9.7", b: "1.4.9.6", c: 1 },
            { tag: "lists of parts", a: [2, 0, 0], b: ["1", "5", "0"], c: 1 },
            { tag: "numbers not text", a: "10.0.0", b: "9.9.9", c: 1 },
            { tag: "empty is lowest", a: "", b: "0.0.1", c: -1 }
        ]
    }
    function test_compare(row) {
        compare(Versions.compare(row.a, row.b), row.c)
        compare(Versions.compare(row.b, row.a), -row.c, "the order is antisymmetric")
        compare(Versions.isNewer(row.a, row.b), row.c > 0)
    }

    function test_parts_data() {
        return [
            { tag: "plain", v: "1.10.0", parts: [1, 10, 0] },
            { tag: "tag", v: "v7.2.1", parts: [7, 2, 1] },
            { tag: "folder suffix", v: "1.2.3_Official_2021-05-10", parts: [1, 2, 3] }
        ]
    }
    function test_parts(row) { compare(Versions.parts(row.v), row.parts) }

    // Gimbal 1.9.0 Official unless the row says otherwise.
    function test_action_data() {
        return [
            { tag: "1.10.0 is an upgrade from 1.9.0", row: "1.10.0", st: "Official", g: [1, 9, 0], gs: 0, a: "UPGRADE" },
            { tag: "1.9.0 is a downgrade from 1.10.0", row: "1.9.0", st: "Official", g: [1, 10, 0], gs: 0, a: "DOWNGRADE" },
            { tag: "2.0.0 over 1.5.0", row: "2.0.0", st: "Official", g: [1, 5, 0], gs: 0, a: "UPGRADE" },
            { tag: "1.5.0 under 2.0.0", row: "1.5.0", st: "Official", g: [2, 0, 0], gs: 0, a: "DOWNGRADE" },
            { tag: "equal and same stability", row: "1.9.0", st: "Official", g: [1, 9, 0], gs: 0, a: "CURRENT" },
            { tag: "equal, row beta over official", row: "1.9.0", st: "Beta", g: [1, 9, 0], gs: 0, a: "DOWNGRADE" },
            { tag: "equal, row official over beta", row: "1.9.0", st: "Official", g: [1, 9, 0], gs: 2, a: "UPGRADE" },
            { tag: "equal, both preview", row: "1.9.0", st: "Preview", g: [1, 9, 0], gs: 3, a: "CURRENT" },
            { tag: "newer alpha still upgrades", row: "1.9.1", st: "Alpha", g: [1, 9, 0], gs: 0, a: "UPGRADE" }
        ]
    }
    function test_action(row) { compare(States.actionFor(row.row, row.st, row.g, row.gs), row.a) }

    function test_gimbal_version_text_data() {
        return [
            { tag: "official", x: 7, y: 2, z: 1, text: "v7.2.1 - Official" },
            { tag: "alpha", x: 7, y: 2, z: 64 + 5, text: "v7.2.5 - Alpha" },
            { tag: "beta", x: 1, y: 10, z: 128, text: "v1.10.0 - Beta" },
            { tag: "preview", x: 1, y: 0, z: 192 + 63, text: "v1.0.63 - Preview" },
            { tag: "not known yet", x: -256, y: -256, z: -256, text: "---" }
        ]
    }
    function test_gimbal_version_text(row) { compare(States.gimbalVersionText(row.x, row.y, row.z), row.text) }

    function test_parse_release_data() {
        return [
            { tag: "whole", name: "v1.2.3_Official_2021-05-10", version: "1.2.3", stability: "Official", date: "2021-05-10" },
            { tag: "no stability word", name: "v7.8.1_2024-01-10", version: "7.8.1", stability: "", date: "2024-01-10" },
            { tag: "no date", name: "v1.2.3_Beta", version: "1.2.3", stability: "Beta", date: "" },
            { tag: "version only", name: "v1.2.3", version: "1.2.3", stability: "", date: "" }
        ]
    }
    function test_parse_release(row) {
        var r = States.parseRelease(row.name)
        compare(r.version, row.version)
        compare(r.stability, row.stability)
        compare(r.date, row.date)
    }

    function test_rows_newest_first() {
        // Listed by name, as the catalogue folder lists them: 1.10.0 sorts before 1.9.0 as text.
        var names = ["v1.10.0_Official_2021-06-01", "v1.2.0_Beta_2020-01-01", "v1.9.0_Official_2021-05-10"]
        var notes = ["ten", "two", "nine"]
        var paths = ["/c/WrenU/v1.10.0_Official_2021-06-01/a.hex", "/c/WrenU/v1.2.0_Beta_2020-01-01/b.hex",
                     "/c/WrenU/v1.9.0_Official_2021-05-10/c.hex"]
        var rows = States.releaseRows(names, notes, paths, [1, 9, 0], 0)
        compare(rows.map(function (r) { return r.version }), ["1.10.0", "1.9.0", "1.2.0"])
        compare(rows.map(function (r) { return r.action }), ["UPGRADE", "CURRENT", "DOWNGRADE"])
        compare(rows.map(function (r) { return r.note }), ["ten", "nine", "two"])
        compare(rows[1].path, "/c/WrenU/v1.9.0_Official_2021-05-10/c.hex")
        compare(rows[2].stability, "Beta")
    }

    function test_rows_without_image() {
        var rows = States.releaseRows(["v1.0.0_Official_2020-01-01"], [], [], [1, 0, 0], 0)
        compare(rows.length, 1)
        compare(rows[0].path, "")
        compare(rows[0].note, "")
    }

    function test_manual_status_data() {
        return [
            { tag: "select_file", s: "select_file", zip: false, text: "Browse to select hex or zip file" },
            { tag: "file_selected", s: "file_selected", zip: false, text: "Press UPGRADE button to continue" },
            { tag: "upgrading hex", s: "upgrading", zip: false, text: "Connecting to device..." },
            { tag: "upgrading zip", s: "upgrading", zip: true, text: "Connecting to device ..." },
            { tag: "bootloader answered", s: "flashing", zip: false, text: "Upgrading firmware..." },
            { tag: "done", s: "done", zip: false, text: "Restarting gimbal..." },
            { tag: "reset", s: "reset", zip: false, text: "Restarting gimbal..." },
            { tag: "reset_done", s: "reset_done", zip: false, text: "Upgraded successfully" },
            { tag: "no serial", s: "no_serial_connect", zip: false, text: "Please connect to gimbal via serial port..." }
        ]
    }
    function test_manual_status(row) { compare(States.manualStatus(row.s, row.zip), row.text) }

    function test_failure_texts_carry_the_reason() {
        compare(States.refusedText("the image holds no data"), "Cannot upgrade: the image holds no data")
        compare(States.failedText("verify mismatch at 0x08000100"), "Upgrade failed: verify mismatch at 0x08000100")
        verify(States.manualStatus("no_heartbeat").indexOf("did not answer") >= 0)
        verify(States.manualStatus("stalled").indexOf("UPGRADE") >= 0)
    }

    function test_erase_line_data() {
        return [{ tag: "lines", s: "entering", zip: false, text: "Erasing memory..." },
                { tag: "sync, package", s: "syncing", zip: true, text: " Erasing memory ..." },
                { tag: "erasing", s: "erasing", zip: false, text: "Erasing memory..." },
                { tag: "writing", s: "writing", zip: false, text: "Memory erased" },
                { tag: "verifying", s: "verifying", zip: false, text: "Memory erased" },
                { tag: "restarting", s: "restarting", zip: false, text: "" },
                { tag: "failed", s: "failed", zip: false, text: "" }]
    }
    function test_erase_line(row) { compare(States.eraseText(row.s, row.zip), row.text) }

    function test_flash_status_data() {
        return [{ tag: "lines", s: "entering", text: "Flash Init ..." }, { tag: "sync", s: "syncing", text: "Flash Start ..." },
                { tag: "erase", s: "erasing", text: "Erase firmware ..." },
                { tag: "writing", s: "writing", text: "Flashing firmware ..." },
                { tag: "restarting", s: "restarting", text: "Restarting gimbal..." },
                { tag: "success", s: "done", text: "Flash successfully!" },
                { tag: "failed: the flow's own reason", s: "failed", text: "" }]
    }
    function test_flash_status(row) { compare(States.flashStatus(row.s), row.text) }

    function test_flash_dialog_names_the_release() {
        var t = States.flashDialogText("UPGRADE", "7.3.0", "Faster follow mode.\r\nFixed drift.")
        verify(t.indexOf("Upgrade to firmware v7.3.0") === 0, t)
        verify(t.indexOf("Fixed drift.") > 0, t)
        verify(t.indexOf("Press UPGRADE") > 0, t)
        var d = States.flashDialogText("DOWNGRADE", "7.1.0", "")
        verify(d.indexOf("Downgrade to firmware v7.1.0") === 0, d)
        verify(d.indexOf("no release notes") > 0, d)
    }
}
