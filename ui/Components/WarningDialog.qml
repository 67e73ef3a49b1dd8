import QtQuick 2.15

// Red warning with "OK"; follows errorAvailable.
V_Dialog_Base {
    id: root
    property bool errorAvailable: false
    _title_color: layoutInfor._error_color
    _title_bold: true
    _height: parent ? parent.height * 0.4 : 300
    _width: parent ? parent.width * 0.3 : 300
    onErrorAvailableChanged: errorAvailable ? open() : close()

    function _show(title, content, height, width) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        open()
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.3; text: root._content }
    V_DialogButtons { labels: ["OK"]; onChosen: root.close() }
}
