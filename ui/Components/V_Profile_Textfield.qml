import QtQuick 2.15

// A field of a profile name: refuses an edit that would put "/" or "---"
// into it and selects its text when it gains focus.
V_Textfield {
    id: root
    property string _accepted_text: ""
    onTextEdited: {
        if (profileManager.nameFieldAccepts(text)) {
            _accepted_text = text
        } else {
            var pos = Math.max(0, cursorPosition - (text.length - _accepted_text.length))
            text = _accepted_text
            cursorPosition = Math.min(pos, text.length)
        }
    }
    onTextChanged: if (profileManager.nameFieldAccepts(text)) _accepted_text = text
    onActiveFocusChanged: if (activeFocus) selectAll()
}
