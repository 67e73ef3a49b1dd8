import QtQuick 2.15

// Drop-down that always shows a fixed text (the current baud rate).
V_Combobox {
    id: root
    property string fixedText: ""
    signal _cmb_accpet()
    _text_size: 0.375
    displayText: fixedText
    onActivated: root._cmb_accpet()
}
