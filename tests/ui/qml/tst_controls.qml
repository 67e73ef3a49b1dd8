import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2
import "qrc:/Helper"
import "qrc:/Components"
import "qrc:/Screen/Conv"

// Shared controls driven by mouse and keys: the menu group, the up/down
// value, and the status bar's display rules over a recorder standing in for
// the session.
Item {
    id: stage
    width: 1000
    height: 500

    TestCase {
        id: test
        name: "Controls"
        when: windowShown

        V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
        QtObject {
            id: gimbalSession
            property bool isSystemConnected: false
            property bool isInvertedMode: false
            property bool isMotorHasError: false
            property var modeChanges: []
            function remoteModeChange(low, mid, high) { modeChanges.push([low, mid, high]) }
        }
        QtObject { id: systemStatusDialog; function open() {} }
        V_Conv_UI { id: usr_conv_ui }
        V_Conv_Helper { id: usr_conv_helper }

        ButtonGroup { id: group }
        Component {
            id: menu
            Row {
                property alias first: b1
                property alias second: b2
                property int clicks: 0
                V_Button { id: b1; objectName: "b1"; width: 100; height: 40; exclusiveGroup: group; checked: true; on_Click: parent.clicks++ }
                V_Button { id: b2; objectName: "b2"; width: 100; height: 40; exclusiveGroup: group; on_Click: parent.clicks++ }
            }
        }
        Component { id: upDown; V_Button_UpDown { width: 400; height: 40; _valueInput: 9.9 } }
        Component { id: modeSelector; ModeSelector { width: 600; height: 120 } }
        Component { id: tickSpy; SignalSpy { signalName: "triggered" } }
        Component { id: statusBar; V_StatusBar { width: 1000; height: 40 } }

        function init() {
            gimbalSession.isSystemConnected = false
        }
        function cleanup() { gimbalStage.present(false) }

        function test_menu_group_keeps_one_checked() {
            var m = createTemporaryObject(menu, stage)
            mouseClick(m.second)
            verify(m.second.checked)
            verify(!m.first.checked, "the group unchecks the other button")
            compare(m.clicks, 1)
            mouseClick(m.second)
            compare(m.clicks, 1, "a checked button ignores presses")
            mouseClick(m.first)
            verify(m.first.checked && !m.second.checked)
            compare(m.clicks, 2)
        }

        function test_menu_press_released_outside_does_not_click() {
            var m = createTemporaryObject(menu, stage)
            mousePress(m.second, 10, 10)
            mouseMove(m.second, 150, 10)
            mouseRelease(m.second, 150, 10)
            compare(m.clicks, 0)
            verify(m.first.checked)
        }

        function test_up_down_steps_tenths_and_clamps() {
            var u = createTemporaryObject(upDown, stage)
            var sends = 0
            u._send.connect(function () { sends++ })
            var plus = findChild(u, "plus")
            mouseClick(plus)
            compare(u.displayValue, 10)
            mouseClick(plus)
            compare(u.displayValue, 10, "clamped to the upper limit")
            mouseClick(findChild(u, "minus"))
            compare(u.displayValue, 9.9)
            compare(sends, 3, "each release sends")
        }

        function test_status_bar_before_connection() {
            var s = createTemporaryObject(statusBar, stage)
            compare(findChild(s, "statusMode").statusText, "---")
            compare(findChild(s, "statusBattery").statusText, "-.---" + " V  ")
            var gone = findChild(s, "statusDisconnected")
            verify(gone.visible)
            compare(gone.statusText, "GIMBAL DISCONNECTED")
            verify(!findChild(s, "statusIndicators").visible)
            // It blinks: the text disappears and comes back.
            var text = findChild(gone, "statusText")
            tryCompare(text, "opacity", 0, 10000)
            tryCompare(text, "opacity", 1, 10000)
        }

        // The mode selector reads the gimbal model: its model code, firmware,
        // the mapping in SKIP_GYRO_CALIB and the mode channel's live value.
        function stageModeSelector(code, version) {
            gimbalStage.present(true)
            gimbalStage.model(code)
            gimbalStage.hold("VERSION_X", version)
        }

        function test_mode_selector_options_follow_firmware_data() {
            return [{ tag: "firmware 7", version: 7, counts: [4, 4, 4] },
                    { tag: "firmware 6", version: 6, counts: [1, 1, 2] }]
        }
        function test_mode_selector_options_follow_firmware(row) {
            stageModeSelector(2, row.version)
            var m = createTemporaryObject(modeSelector, stage)
            verify(m.visible)
            for (var i = 0; i < 3; ++i)
                compare(findChild(m, "modeLevel" + i).count, row.counts[i])
        }

        function test_mode_selector_shown_for_two_models_data() {
            return [{ tag: "2", code: 2, shown: true }, { tag: "18", code: 18, shown: true }, { tag: "58", code: 58, shown: false }]
        }
        function test_mode_selector_shown_for_two_models(row) {
            stageModeSelector(row.code, 7)
            compare(createTemporaryObject(modeSelector, stage).visible, row.shown)
        }

        function test_mode_selector_hidden_without_a_gimbal() {
            stageModeSelector(2, 7)
            gimbalStage.present(false)
            verify(!createTemporaryObject(modeSelector, stage).visible)
        }

        function test_mode_selector_marker_and_change() {
            stageModeSelector(2, 7)
            // Low LOCK, middle FOLLOW, high MAPPING, with the reuse flag beside them.
            gimbalStage.hold("SKIP_GYRO_CALIB", 0x1321)
            // The mode is on channel 3 (the gimbal counts from 0).
            gimbalStage.hold("SBUS_MODE_CHAN", 2)
            gimbalSession.modeChanges = []
            var m = createTemporaryObject(modeSelector, stage)
            compare(m._selected, [1, 2, 3], "read from the gimbal at creation")
            var positions = [[-500, 0], [-300, 1], [299, 1], [300, 2]]
            for (var i = 0; i < positions.length; ++i) {
                gimbalStage.rcFrame([0, 0, positions[i][0], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])
                compare(m._position, positions[i][1], "channel " + positions[i][0])
            }
            var low = findChild(m, "modeLevel0")
            low.activated(3)
            compare(m._selected, [3, 2, 3])
            tryCompare(gimbalSession, "modeChanges", [[3, 2, 3]], 10000)
            // Two more ticks of the sending timer pass without a second send.
            var ticks = createTemporaryObject(tickSpy, stage, { target: findChild(m, "modeSendTimer") })
            tryVerify(function () { return ticks.count >= 2 }, 10000)
            compare(gimbalSession.modeChanges.length, 1, "sent once per change")
            // The gimbal's new mapping is what the selector then shows.
            gimbalStage.hold("SKIP_GYRO_CALIB", 0x1013)
            compare(m._selected, [0, 0, 0])
        }

        function test_background_follows_the_model_data() {
            return [{ tag: "Wren U", code: 58, wrenU: true }, { tag: "Wren F", code: 10, wrenU: false },
                    { tag: "no model yet", code: -256, wrenU: false }]
        }
        function test_background_follows_the_model(row) {
            usr_conv_ui.switch_background_logo(58)
            usr_conv_ui.switch_background_logo(row.code)
            compare(usr_conv_helper._is_wren_u, row.wrenU)
            compare(usr_conv_ui._background_logo,
                    row.wrenU ? layoutInfor._image_background_wren_u : layoutInfor._image_background_default)
        }
    }
}
