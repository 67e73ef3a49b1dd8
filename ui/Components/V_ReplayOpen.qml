import QtQuick 2.15

// The connection page's way to a replay: choose a session recording (.tlog)
// and it plays on the screens instead of a gimbal.
Item {
    id: root
    objectName: "replayOpen"
    width: layoutInfor._width_unit_lv1 * 3.5
    height: layoutInfor._height_unit_lv1 * 1.1
    readonly property bool _ready: typeof sessionReplay !== "undefined" && !!sessionReplay

    // The file dialog's answer (also the way in for a chosen file without it).
    function openFile(url) {
        if (!sessionReplay.open(url.toString()))
            failure.text = sessionReplay.error
        else
            failure.text = ""
    }

    V_Button_Normal {
        objectName: "replayOpenButton"
        anchors.fill: parent
        _header: "REPLAY..."
        enabled: root._ready
        on_Click: {
            dialogLoader.active = true
            dialogLoader.item.open()
        }
    }
    Text {
        id: failure
        objectName: "replayOpenFailure"
        anchors.bottom: parent.top
        anchors.right: parent.right
        width: layoutInfor._width_unit_lv1 * 7
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        visible: text !== ""
        color: layoutInfor._error_color
        font.pixelSize: Math.max(7, layoutInfor._height_unit_lv1 * 0.3)
    }
    // Made when first wanted, from its own file: screens load without the
    // platform's file dialog.
    Loader {
        id: dialogLoader
        active: false
        source: "V_ReplayFileDialog.qml"
        onLoaded: item.chosen.connect(root.openFile)
    }
}
