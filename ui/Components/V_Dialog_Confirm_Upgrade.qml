import QtQuick 2.15

// A message box of the upgrade screens: title, text and "OK".
V_Dialog_Base {
    id: root
    function _show(title, content, height, width) {
        _title = title; _content = content
        if (height !== undefined) _height = _scaled(height, true)
        if (width !== undefined) _width = _scaled(width, false)
        open()
    }
    V_DialogText {
        objectName: "confirmUpgradeText"
        anchors.fill: parent
        anchors.bottomMargin: parent.height * 0.3
        text: root._content
    }
    V_DialogButtons { namePrefix: "upgradeBox"; labels: ["OK"]; onChosen: root.close() }
}
