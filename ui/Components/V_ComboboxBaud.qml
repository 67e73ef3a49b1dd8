import QtQuick 2.15

// Drop-down that shows a fixed text (set displayText, usually the current baud rate).
V_Combobox {
    id: root
    signal _cmb_accpet()
    _text_size: 0.375
    onActivated: root._cmb_accpet()
}
