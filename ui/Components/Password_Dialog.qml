import QtQuick 2.15
import "../Helper/TuningRules.js" as Rules

// Masked pass-phrase entry that unlocks the advanced calibration pages. The
// check happens in the backend (service settings); the phrase never lives
// here, and the typed text is dropped as soon as it was checked.
V_Dialog_Base {
    id: root
    property string _type: ""
    property string _error: ""
    readonly property alias input: field

    function _show(title, height, width, type) {
        _title = title; _height = _scaled(height, true); _width = _scaled(width, false); _type = type
        field.text = ""
        _error = ""
        open()
        field.forceActiveFocus()
    }

    function _answer(correct) {
        var a = Rules.passPhraseAnswer(_type, correct)
        if (!a)
            return
        if (a.kind === "imu")
            gimbalSession.imuAccelAdvanceConfirm(a.arg, a.status)
        else
            gimbalSession.motorPasswordConfirm(a.arg, a.status)
    }

    function _check() {
        var ok = typeof serviceConfig !== "undefined" && serviceConfig.passPhraseMatches(field.text)
        field.text = ""
        if (ok) {
            _error = ""
            close()
            _answer(true)
        } else {
            _error = "* Password is incorrect"
            errorTimer.restart()
        }
    }

    onClosed: field.text = ""

    Timer { id: errorTimer; interval: 2000; onTriggered: root._error = "" }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -parent.height * 0.12
        width: parent.width * 0.8
        spacing: layoutInfor._height_unit_lv1 * 0.3
        V_Textfield {
            id: field
            objectName: "passPhraseInput"
            width: parent.width
            height: layoutInfor._height_unit_lv1
            echoMode: TextInput.Password
            maximumLength: 18
            _placeholderText: "Password"
            on_Accept: root._check()
        }
        Text {
            objectName: "passPhraseError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root._error
            color: layoutInfor._error_color
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.7)
        }
    }
    V_DialogButtons {
        labels: ["CANCEL", "OK"]
        onChosen: function (label) {
            if (label === "OK") {
                root._check()
            } else {
                root.close()
                root._answer(false)
            }
        }
    }
}
