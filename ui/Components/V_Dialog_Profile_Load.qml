import QtQuick 2.15
import QtQuick.Controls 2.15

// Load confirmation: what the profile would change (the value just read from
// the gimbal and the profile's), a separate question before a port baud rate
// changes, then the write of what differs with its progress.
V_Dialog_Base {
    id: root
    objectName: "profileLoadDialog"
    // The flow lives in profileLoad; the dialog shows its state:
    // "reading", "ask", "nothing", "baudrate", "loading", "done" or "failed".
    readonly property string stage: profileLoad.stateName
    readonly property var preview: profileLoad.preview
    signal completed()

    _title: "Load profile"
    _height: layoutInfor._height_unit_lv1 * 10.5
    _width: layoutInfor._width_unit_lv1 * 13
    _content: profileLoad.message

    // An entry of the local view: read from its own folder.
    function show_load(entry) {
        open()
        profileLoad.begin(entry.name, entry.folder, profileManager.displayName(entry.name))
    }
    function show_predefined(name) {
        open()
        profileLoad.beginPredefined(name)
    }
    function _answer(label) {
        if (stage === "baudrate")
            profileLoad.answerBaudRate(label === "YES")
        else if (stage === "ask" && label === "YES")
            profileLoad.accept()
        else {
            profileLoad.cancel()
            close()
        }
    }

    Connections {
        target: profileLoad
        function onFinished(ok) {
            if (ok && root.visible && profileLoad.stateName === "done") {
                root.completed()
                root.close()
            }
        }
    }

    V_DialogText {
        id: question
        objectName: "profileLoadText"
        anchors.top: parent.top
        width: parent.width
        height: root.stage === "ask" ? implicitHeight : parent.height - buttons.height * 1.5
        font.pixelSize: Math.max(10, layoutInfor.dialog_font_size * 0.9)
        text: root._content
    }

    Text {
        id: summary
        objectName: "profileLoadSummary"
        visible: root.stage === "ask"
        anchors.top: question.bottom
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.preview.summary
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(9, layoutInfor.dialog_font_size * 0.8)
    }

    // Name, the gimbal's value now, the profile's value.
    Item {
        id: table
        visible: root.stage === "ask"
        anchors.top: summary.bottom
        anchors.topMargin: layoutInfor._height_unit_lv1 * 0.15
        anchors.bottom: buttons.top
        anchors.bottomMargin: layoutInfor._height_unit_lv1 * 0.25
        width: parent.width
        readonly property real rowH: Math.max(14, layoutInfor._height_unit_lv1 * 0.6)
        readonly property real fontPx: Math.max(9, rowH * 0.6)
        readonly property var cols: [0.5, 0.25, 0.25]
        Row {
            id: head
            width: parent.width
            height: table.rowH
            Repeater {
                model: ["PARAMETER", "NOW", "PROFILE"]
                Text {
                    width: table.width * table.cols[index]
                    text: modelData
                    color: layoutInfor._text_cyan
                    font.pixelSize: table.fontPx
                    font.bold: true
                }
            }
        }
        ListView {
            id: rows
            objectName: "profilePreviewList"
            anchors.top: head.bottom
            // Whole rows only: a half-cut last row reads as a layout fault.
            height: Math.max(table.rowH, Math.floor((table.height - head.height) / table.rowH) * table.rowH)
            width: parent.width
            clip: true
            model: root.preview.rows
            ScrollBar.vertical: ScrollBar { policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            delegate: Row {
                objectName: "previewRow_" + modelData.name
                readonly property string rowText: modelData.name + " " + modelData.current + " " + modelData.profile
                width: rows.width
                height: table.rowH
                readonly property color tint: modelData.kind === "change" ? layoutInfor._text_white
                                            : modelData.kind === "baudrate" ? "#ffd54f" : layoutInfor._text_gray
                Text {
                    width: parent.width * table.cols[0]
                    text: modelData.name + (modelData.kind === "kept" ? " (kept)" : modelData.kind === "skipped" ? " (not a number)"
                                          : modelData.kind === "unknown" ? " (unknown)" : "")
                    color: parent.tint
                    elide: Text.ElideRight
                    font.pixelSize: table.fontPx
                }
                Text {
                    width: parent.width * table.cols[1]
                    text: modelData.current === "" ? "-" : modelData.current
                    color: parent.tint
                    elide: Text.ElideRight
                    font.pixelSize: table.fontPx
                }
                Text {
                    width: parent.width * table.cols[2]
                    text: modelData.profile
                    color: parent.tint
                    elide: Text.ElideRight
                    font.pixelSize: table.fontPx
                }
            }
        }
    }

    BusyIndicator {
        objectName: "profileLoadBusy"
        running: profileLoad.busy && root.visible
        visible: running
        anchors.centerIn: parent
        width: layoutInfor._height_unit_lv1 * 1.5
        height: width
    }
    ProgressBar {
        objectName: "profileLoadProgress"
        visible: profileLoad.busy
        anchors.bottom: buttons.top
        anchors.bottomMargin: layoutInfor._height_unit_lv1 * 0.3
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * 0.8
        from: 0; to: 100
        value: profileLoad.progress
    }

    V_DialogButtons {
        id: buttons
        labels: root.stage === "nothing" || root.stage === "failed" || root.stage === "done" ? ["OK"]
              : root.stage === "baudrate" ? ["NO", "YES"] : ["CANCEL", "YES"]
        namePrefix: "profileLoad"
        buttonsEnabled: root.stage !== "loading" && root.stage !== "reading"
        onChosen: function (label) { root._answer(label) }
    }
}
