import QtQuick 2.15

// Asks before the accelerometer tuning screen opens.
V_Dialog_Base {
    id: root
    signal answered(bool ok)
    function _show(title, content, height, width) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        open()
    }
    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    V_DialogButtons {
        labels: ["CANCEL", "OK"]
        onChosen: function (label) {
            root.close()
            root.answered(label === "OK")
        }
    }
}
