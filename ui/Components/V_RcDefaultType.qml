import QtQuick 2.15
import Ostra 1.0
import "../Helper/ControlsRules.js" as Rules
import "../Helper/ValueEditor.js" as Editor

// Placed in each input screen: on opening, writes the screen's default input
// type when a change was asked for, and refreshes RADIO_TYPE.
Item {
    id: root
    property string _entry: ""
    readonly property var _radio: Gimbal.param("RADIO_TYPE")
    // The write waits for the input type when the gimbal has not told it yet.
    property bool _pending: false

    function refresh() {
        if (!gimbalSession.isSystemConnected)
            return
        var major = Gimbal.param("VERSION_X"), minor = Gimbal.param("VERSION_Y")
        if (major.known && minor.known && Editor.readBackSingle(major.value, minor.value)) {
            gimbalSession.addParamIndexToQueue(_radio.name)
            gimbalSession.startSendParamRequest()
        } else {
            gimbalSession.requestAllParams()
        }
    }

    function _writeDefault() {
        var parts = Rules.defaultWrite(_entry, _radio.part("inputType"), _radio.part("typeMode"),
                                       gimbalSession.isSystemConnected, gimbalSession.rc_type_change_get())
        if (parts)
            _radio.writeParts(parts)
    }

    function apply() {
        _pending = !_radio.known && gimbalSession.isSystemConnected
        if (!_pending)
            _writeDefault()
        refresh()
    }

    Connections {
        target: root._radio
        function onValueChanged() {
            if (root._pending && root._radio.known) {
                root._pending = false
                root._writeDefault()
            }
        }
    }

    Timer {
        id: delay
        onTriggered: root.apply()
    }
    Component.onCompleted: {
        var e = Rules.entry(_entry)
        if (e && e.delayMs > 0) {
            delay.interval = e.delayMs
            delay.start()
        } else if (_entry !== "") {
            apply()
        } else {
            refresh()
        }
    }
}
