import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Helper/ProfileRules.js" as Rules

// Load confirmation: what the profile would change (the gimbal's value now
// and the profile's), a separate question before a port baud rate changes,
// then the load with its wait, bounded so a load that never completes ends
// in "Load profile failed".
V_Dialog_Base {
    id: root
    objectName: "profileLoadDialog"
    // "ask", "nothing", "baudrate", "loading" or "failed".
    property string stage: ""
    property var preview: ({ readable: false, error: "", summary: "", rows: [], changes: 0, baudRateChanges: 0, pairs: 0 })
    property string _label: ""
    property alias boundTimer: boundTimer
    signal completed()

    _title: "Load profile"
    _height: layoutInfor._height_unit_lv1 * 10.5
    _width: layoutInfor._width_unit_lv1 * 13

    function _begin(label, shown) {
        _label = label
        preview = shown
        if (!shown.readable) {
            _fail()
        } else if (shown.nothingToChange) {
            stage = "nothing"
            _content = "Nothing to change: the gimbal already holds the values of [" + label + "]."
        } else {
            stage = "ask"
            _content = "Do you want to load [" + label + "] ?"
        }
        open()
    }
    // An entry of the local view: read from its own folder.
    function show_load(entry) {
        _title = "Load profile"
        _begin(Rules.displayName(entry.name), profileManager.previewProfile(entry.name, entry.folder))
    }
    function show_predefined(name) {
        _title = "Load profile"
        _begin(name, profileManager.previewWREN_profile(name))
    }
    function _fail() {
        boundTimer.stop()
        profileManager.cancelPreview()
        stage = "failed"
        // A refused file says why (cut, damaged, too large) and where.
        _content = root.preview.error ? "Load profile failed:\n" + root.preview.error : "Load profile failed"
    }
    function _start(baudRates) {
        stage = "loading"
        _content = "Downloading..."
        boundTimer.interval = Rules.loadBoundMs(root.preview.pairs)
        boundTimer.restart()
        if (!profileManager.loadPreviewed(baudRates))
            _fail()
    }
    function _answer(label) {
        if (label === "CANCEL" || label === "OK") {
            profileManager.cancelPreview()
            close()
        } else if (stage === "ask") {
            if (root.preview.baudRateChanges > 0) {
                stage = "baudrate"
                _content = "This profile also changes a port baud rate.\nA device on that port may stop answering.\nChange the baud rate too?"
            } else {
                _start(false)
            }
        } else if (stage === "baudrate") {
            _start(label === "YES")
        }
    }

    Timer { id: boundTimer; repeat: false; onTriggered: root._fail() }
    Connections {
        target: messagesManager
        function onLoadProfileComplete() {
            if (root.stage !== "loading")
                return
            boundTimer.stop()
            root.stage = ""
            root._content = ""
            root.completed()
            root.close()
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
        running: root.stage === "loading"
        visible: running
        anchors.centerIn: parent
        width: layoutInfor._height_unit_lv1 * 1.5
        height: width
    }

    V_DialogButtons {
        id: buttons
        labels: root.stage === "nothing" || root.stage === "failed" ? ["OK"]
              : root.stage === "baudrate" ? ["NO", "YES"] : ["CANCEL", "YES"]
        namePrefix: "profileLoad"
        buttonsEnabled: root.stage !== "loading"
        onChosen: function (label) { root._answer(label) }
    }
}
