import QtQuick 2.15
import "../Helper/ControlsRules.js" as Rules
import "../Helper/ValueEditor.js" as Editor

// Placed in each input screen: on opening, writes the screen's default input
// type when a change was asked for, and refreshes RADIO_TYPE.
Item {
    id: root
    property string _entry: ""
    readonly property string _radioType: _data._pID.length > 58 ? _data._pID[58] : ""

    function refresh() {
        if (!messagesManager.isSystemConnected || _radioType === "")
            return
        if (Editor.readBackSingle(_data.at(134), _data.at(135))) {
            messagesManager.addParamIndexToQueue(_radioType)
            messagesManager.startSendParamRequest()
        } else {
            messagesManager.requestAllParams()
        }
    }

    function apply() {
        var v = Rules.defaultWrite(_entry, _data.at(141), _data.at(202), messagesManager.isSystemConnected,
                                   messagesManager.rc_type_change_get())
        if (v >= 0)
            messagesManager.sendDataToBoard(_radioType, v)
        refresh()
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
        } else {
            apply()
        }
    }
}
