import QtQuick 2.15

// Covers the status bar while the parameters load.
Rectangle {
    id: root
    property int _received: 0
    property int _count: 0
    property bool done: false
    property bool following: true
    readonly property real progress: _count > 0 ? Math.min(1, (_received + 1) / _count) : 0
    color: "black"
    visible: !done && (!!messagesManager && messagesManager.isSystemConnected === true)

    function restart() {
        done = false
        _received = 0
        _count = 0
    }

    Connections {
        target: messagesManager
        function onParamReceive(idx, length) {
            if (!root.following || root.done)
                return
            root._received = idx
            root._count = length
            if (idx === length - 1)
                root.done = true
        }
        function onLoadingParamsProcessingChanged(status) {
            if (!status)
                root.done = true
        }
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: parent.height * 0.5
        anchors.verticalCenter: parent.verticalCenter
        text: "Loading params..."
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, parent.height * 0.45)
    }
    Rectangle {
        objectName: "progressLine"
        anchors.bottom: parent.bottom
        height: Math.max(2, parent.height * 0.12)
        width: parent.width * root.progress
        color: "lime"
    }
}
