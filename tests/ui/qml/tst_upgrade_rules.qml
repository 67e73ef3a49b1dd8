import QtQuick 2.15
import QtTest 1.2
import Ostra 1.0
import "qrc:/Helper/UpgradeStates.js" as States

// The upgrade screens' texts.
TestCase {
    name: "UpgradeRules"

    // The release check hands the order the latest release's parts as a list.
    function test_versions_take_script_lists() {
        verify(Versions.isNewer(["7", "10", "0"], "7.8.1"))
        verify(!Versions.isNewer([7, 8, 1], "7.8.1"))
        compare(Versions.compare("7.8.1", [7, 10]), -1)
    }

    function test_gimbal_version_text_data() {
        return [
            { tag: "official", text: "7.2.1 - Official", shown: "v7.2.1 - Official" },
            { tag: "beta", text: "1.10.0 - Beta", shown: "v1.10.0 - Beta" },
            { tag: "not known yet", text: "---", shown: "---" },
            { tag: "no gimbal", text: "", shown: "---" }
        ]
    }
    function test_gimbal_version_text(row) { compare(States.gimbalVersionText(row.text), row.shown) }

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
