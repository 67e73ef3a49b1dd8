import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/UpgradeStates.js" as States

// The firmware releases kept on this computer for the connected model,
// newest first, each offered as an upgrade, a downgrade or the current one.
Item {
    id: root
    objectName: "screenUpgradeAuto"
    signal back()

    property var _rows: []
    readonly property int _model: Gimbal.modelCode
    readonly property var _serial: Gimbal.param("SERIAL_NUMBER")
    readonly property string _gimbal_text: States.gimbalVersionText(Gimbal.firmwareText)

    function reload() {
        firmwareList.getSerialBaseMode(Gimbal.baseMode)
        firmwareList.getSerialNumber(_serial.known ? Math.trunc(_serial.value) : 0)
        firmwareList.load_firmware_local(_model)
        firmwareList.load_releaseNotes_local(_model)
    }

    function act(row) {
        if (row.action === "CURRENT")
            return
        usr_dialog_firmware_flash._show_flash("show_firmware", row.action, row.note, row.path, row.version)
    }

    Component.onCompleted: reload()

    Connections {
        target: firmwareList
        function onSig_ReleaseNoteListLoad(notes, paths) {
            root._rows = firmwareList.localReleaseRows(root._model, Gimbal.firmwareVersion, Gimbal.firmwareStability)
        }
    }
    // The catalogue was refreshed and accepted.
    Connections {
        target: usr_dialog_firmware_pull
        function onAccepted() { root.reload() }
    }

    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property real _font: Math.max(7, _u * 0.36)

    Text {
        id: header
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "UPGRADE AUTO"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, root._u * 0.6)
        font.bold: true
    }
    Text {
        id: modelLine
        objectName: "autoModelLine"
        anchors.top: header.bottom
        anchors.topMargin: root._u * 0.15
        x: root.width * 0.03
        width: root.width * 0.94
        elide: Text.ElideRight
        text: "Model: " + Gimbal.modelName + "    Firmware: " + root._gimbal_text
              + "    Releases: " + root._rows.length
        color: layoutInfor._text_white
        font.pixelSize: root._font
    }

    // Column layout shared by the header row and the list.
    readonly property var _cols: [0.2, 0.22, 0.16, 0.2, 0.22]
    function _colW(i) { return table.width * _cols[i] }

    Item {
        id: table
        anchors.top: modelLine.bottom
        anchors.topMargin: root._u * 0.2
        anchors.bottom: footer.top
        anchors.bottomMargin: root._u * 0.2
        x: root.width * 0.03
        width: root.width * 0.94

        Row {
            id: columnHeads
            height: root._u * 0.6
            Repeater {
                model: ["Version", "Date", "Stable", "Action", ""]
                Text {
                    width: root._colW(index)
                    height: columnHeads.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    color: layoutInfor._text_cyan
                    font.pixelSize: root._font
                    font.bold: true
                }
            }
        }
        Text {
            objectName: "autoEmpty"
            visible: root._rows.length === 0
            anchors.centerIn: parent
            width: parent.width * 0.9
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "No firmware for this model on this computer yet. Press REFRESH to download the latest releases."
            color: layoutInfor._text_gray
            font.pixelSize: root._font
        }
        ListView {
            id: list
            objectName: "autoList"
            anchors.top: columnHeads.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: root._rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            delegate: Rectangle {
                objectName: "autoRow_" + index
                readonly property string version: modelData.version
                readonly property string action: modelData.action
                width: list.width
                height: root._u * 0.8
                color: modelData.action === "CURRENT" ? layoutInfor._profile_row_color
                     : index % 2 ? layoutInfor._profile_row_alt_color : "transparent"
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: [modelData.version, modelData.date, modelData.stability]
                        Text {
                            width: root._colW(index)
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            elide: Text.ElideRight
                            color: layoutInfor._text_white
                            font.pixelSize: root._font
                        }
                    }
                    Item {
                        width: root._colW(3); height: parent.height
                        V_Button_Normal {
                            objectName: "autoAction_" + index
                            anchors.centerIn: parent
                            width: parent.width * 0.9; height: parent.height * 0.8
                            _header: modelData.action
                            _headerPixelSize: 0.42
                            _is_include_frame: false
                            enabled: modelData.action !== "CURRENT" && modelData.path !== ""
                            on_Click: root.act(modelData)
                        }
                    }
                    Item {
                        width: root._colW(4); height: parent.height
                        V_Button_Normal {
                            objectName: "autoNote_" + index
                            anchors.centerIn: parent
                            width: parent.width * 0.9; height: parent.height * 0.8
                            _header: "Release Note"
                            _headerPixelSize: 0.42
                            _is_include_frame: false
                            on_Click: usr_dialog_firmware_release._show_release(modelData.note)
                        }
                    }
                }
            }
        }
    }

    Row {
        id: footer
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root.width * 0.05
        V_Button_Normal {
            objectName: "autoCancel"
            width: Math.min(root.width * 0.3, layoutInfor._width_unit_lv1 * 3)
            height: root._u * 0.9
            _header: "CANCEL"
            on_Click: root.back()
        }
        V_Button_Normal {
            objectName: "autoRefresh"
            width: Math.min(root.width * 0.3, layoutInfor._width_unit_lv1 * 3)
            height: root._u * 0.9
            _header: "REFRESH"
            on_Click: usr_dialog_firmware_pull._show_pull(root._model)
        }
    }
}
