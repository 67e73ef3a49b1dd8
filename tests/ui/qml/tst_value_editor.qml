import QtQuick 2.15
import QtTest 1.2
import Ostra 1.0
import "qrc:/Helper"
import "qrc:/Components"
import "qrc:/Helper/ValueEditor.js" as Editor

// The value-bound controls against a recorder standing in for the session:
// what they write, what they read back, and when.
Item {
    id: stage
    width: 600
    height: 400

    TestCase {
        id: test
        name: "ValueEditor"
        when: windowShown

        V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
        V_DataBuffer { id: _data }
        V_DataBuffer_Index { id: _data_index }

        QtObject {
            id: messagesManager
            property bool isSystemConnected: true
            property var calls: []
            signal writeParamStatusChanged(bool status, string pid)
            signal isMavlinkV1ProtocolChanged(bool v1)
            function sendDataToBoard(name, value) { calls.push(["write", name, value]) }
            function requestParamByPID(name) { calls.push(["read", name]) }
            function requestAllParams() { calls.push(["readAll"]) }
            function writes() { return calls.filter(function (c) { return c[0] === "write" }) }
        }

        Component { id: horizontalEditor; V_Display_Horizontal { width: 300; height: 40 } }
        Component { id: verticalEditor; V_Display_Vertical { width: 200; height: 80 } }
        Component { id: switchControl; V_Switch { width: 300; height: 40 } }

        function cleanup() { gimbalStage.present(false) }
        function init() {
            gimbalStage.present(true)
            messagesManager.calls = []
            messagesManager.isSystemConnected = true
            _data.createNullBuffer()
            _data.setLocal(134, 6)
            _data.setLocal(135, 1)
        }

        function arrow(editor, name) {
            var a = findChild(editor, name)
            verify(a !== null, name)
            return a
        }

        function test_wire_values_data() {
            return [
                { tag: "two decimals up", value: 1.25, digits: 2, dir: 1, channel: false, wire: 126 },
                { tag: "two decimals down", value: 1.25, digits: 2, dir: -1, channel: false, wire: 124 },
                { tag: "whole units", value: 40, digits: 0, dir: 1, channel: false, wire: 41 },
                { tag: "one decimal", value: 0.1, digits: 1, dir: 1, channel: false, wire: 2 },
                { tag: "channel", value: 5, digits: 0, dir: 0, channel: true, wire: 4 },
                { tag: "channel stepped", value: 5, digits: 0, dir: 1, channel: true, wire: 5 }
            ]
        }
        function test_wire_values(row) {
            var v = row.dir === 0 ? row.value : Editor.step(row.value, row.digits, row.dir, -1000, 1000)
            compare(Editor.horizontalWireValue(v, row.digits, row.channel), row.wire)
        }

        function test_step_clamps_to_limits() {
            compare(Editor.step(9.99, 2, 1, -10, 10), 10)
            compare(Editor.step(10, 2, 1, -10, 10), 10)
            compare(Editor.step(-10, 0, -1, -10, 10), -10)
        }

        function test_switch_wire_data() {
            return [{ tag: "combined form", value: 1, mode: 1, wire: 257 }, { tag: "combined off", value: 0, mode: 1, wire: 256 },
                    { tag: "plain", value: 1, mode: 0, wire: 1 }, { tag: "no value yet", value: 1, mode: -256, wire: 1 }]
        }
        function test_switch_wire(row) { compare(Editor.switchWireValue(row.value, row.mode), row.wire) }

        function test_read_back_rule_data() {
            return [{ tag: "7.0 reads all", x: 7, y: 0, single: false }, { tag: "6.1 reads one", x: 6, y: 1, single: true },
                    { tag: "5.9 reads all", x: 5, y: 9, single: false }, { tag: "7.2 reads one", x: 7, y: 2, single: true },
                    { tag: "unknown version", x: -256, y: -256, single: false }]
        }
        function test_read_back_rule(row) {
            compare(Editor.readBackSingle(row.x, row.y), row.single)
            // The editor follows the same rule when it loses focus.
            _data.setLocal(134, row.x)
            _data.setLocal(135, row.y)
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _valueInt: 40 })
            var field = findChild(e, "valueField")
            field.forceActiveFocus()
            field.focus = false
            compare(messagesManager.calls.length, 1)
            compare(messagesManager.calls[0][0], row.single ? "read" : "readAll")
            if (row.single)
                compare(messagesManager.calls[0][1], "PITCH_P")
        }

        function test_typing_filter_data() {
            return [{ tag: "minus alone", text: "-", ok: true }, { tag: "in range", text: "-9999", ok: true },
                    { tag: "decimal", text: "12.5", ok: true }, { tag: "too big", text: "10000", ok: false },
                    { tag: "letters", text: "1a", ok: false }, { tag: "too long", text: "1.000000000", ok: false }]
        }
        function test_typing_filter(row) { compare(Editor.acceptsHorizontalText(row.text), row.ok) }

        function test_up_click_writes_next_step() {
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _digits_after_point: 2, _valueInt: 1.25 })
            compare(e.text, "1.25")
            findChild(e, "valueField").forceActiveFocus()
            var a = arrow(e, "arrowUp")
            mouseClick(a)
            compare(e.text, "1.26")
            compare(messagesManager.writes(), [["write", "PITCH_P", 126]])
        }

        // No gimbal: the editor is read-only and looks it; its arrows send nothing.
        function test_editor_read_only_while_the_gimbal_is_unknown() {
            gimbalStage.present(false)
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _digits_after_point: 2, _valueInt: 1.25 })
            verify(!e.enabled)
            verify(e.opacity < 1)
            mouseClick(arrow(e, "arrowUp"))
            e.enter()
            compare(e.text, "1.25")
            compare(messagesManager.writes(), [])
            gimbalStage.present(true)
            verify(Gimbal.connected, "connected")
            verify(Gimbal.param("PITCH_P").editable, "editable")
            verify(e._param === Gimbal.param("PITCH_P"), "same")
            verify(e.enabled)
            compare(e.opacity, 1)
        }

        function test_channel_editor_writes_one_less() {
            // Slot 65 is the SBUS tilt channel.
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 65, _is_channel: true, _valueInt: 5 })
            e.enter()
            compare(messagesManager.writes(), [["write", "SBUS_PITCH_CHAN", 4]])
        }

        function test_enter_clamps_before_writing() {
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 24, _valueInt: 10, _limit_min: 0, _limit_max: 100 })
            var field = findChild(e, "valueField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_2); keyClick(Qt.Key_5); keyClick(Qt.Key_0)
            keyClick(Qt.Key_Return)
            compare(e.text, "100")
            compare(messagesManager.writes(), [["write", "PITCH_POWER", 100]])
        }

        function test_hold_writes_at_press_and_release_only() {
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _digits_after_point: 0, _valueInt: 10 })
            findChild(e, "valueField").forceActiveFocus()
            var up = arrow(e, "arrowUp")
            mousePress(up)
            compare(e.text, "11")
            compare(messagesManager.writes().length, 1)
            tryVerify(function () { return Number(e.text) >= 13 }, 5000, "the hold keeps stepping")
            compare(messagesManager.writes().length, 1, "no writes during the hold")
            mouseRelease(up)
            var writes = messagesManager.writes()
            compare(writes.length, 2)
            compare(writes[1][2], Number(e.text), "the release writes the value shown")
            verify(!findChild(e, "holdTimer").running, "stepping stops on release")
        }

        function test_nothing_sent_while_disconnected() {
            messagesManager.isSystemConnected = false
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _valueInt: 10 })
            var field = findChild(e, "valueField")
            field.forceActiveFocus()
            mouseClick(arrow(e, "arrowUp"))
            e.enter()
            field.focus = false
            compare(messagesManager.calls, [])
        }

        function test_busy_indicator_follows_own_parameter() {
            var e = createTemporaryObject(horizontalEditor, stage, { _index: 19, _valueInt: 10 })
            verify(!e.busy)
            messagesManager.writeParamStatusChanged(false, "ROLL_P")
            verify(!e.busy, "another parameter's write")
            messagesManager.writeParamStatusChanged(false, "PITCH_P")
            verify(e.busy)
            messagesManager.writeParamStatusChanged(true, "PITCH_P")
            verify(!e.busy)
        }

        function test_vertical_writes_on_focus_loss_only_when_changed() {
            var e = createTemporaryObject(verticalEditor, stage, { _index: 19, _valueInt: 40, x10BeforeWrite: true })
            var field = findChild(e, "valueField")
            field.forceActiveFocus()
            field.focus = false
            compare(messagesManager.calls, [], "unchanged value: no write, no read-back")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_4); keyClick(Qt.Key_2)
            keyClick(Qt.Key_Return)
            compare(messagesManager.calls, [], "Enter only clamps")
            field.focus = false
            compare(messagesManager.calls, [["write", "PITCH_P", 420], ["read", "PITCH_P"]])
        }

        function test_switch_send_data_combined_form() {
            var s = createTemporaryObject(switchControl, stage, { pID: "RC_PITCH_MODE" })
            _data.setLocal(202, 1)
            s.sendData("RC_PITCH_MODE", 1)
            _data.setLocal(202, 0)
            s.sendData("RC_PITCH_MODE", 1)
            compare(messagesManager.writes(), [["write", "RC_PITCH_MODE", 257], ["write", "RC_PITCH_MODE", 1]])
        }

        function test_switch_request_signal_reads_back_and_clears() {
            var s = createTemporaryObject(switchControl, stage, { pID: "RC_PITCH_MODE" })
            _data.setLocal(134, 7)
            _data.setLocal(135, 0)
            s._request_signal = true
            compare(s._request_signal, false)
            compare(messagesManager.calls, [["readAll"]])
        }
    }
}
