import QtQuick 2.15
import Ostra 1.0

// The changes of this session: each parameter written since this gimbal
// connected, its value then and now, when; revert one or all (written and
// confirmed like any edit), or keep the list as a text file.
V_Dialog_Base {
    id: root
    objectName: "changesDialog"
    readonly property var _changes: Gimbal.changes
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property real _font: Math.max(7, _u * 0.34)
    // Column widths as fractions of the list's width.
    readonly property var _cols: [0.26, 0.23, 0.13, 0.16, 0.22]
    property string _exportResult: ""
    _title: "CHANGES THIS SESSION"
    _height: Math.min(mainWindow.height * 0.8, _u * 10)
    _width: Math.min(mainWindow.width * 0.8, layoutInfor._width_unit_lv1 * 15)

    onOpened: _exportResult = ""

    Text {
        id: gimbalLine
        objectName: "changesGimbal"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: !Gimbal.connected ? "No gimbal connected"
              : (Gimbal.replaying ? "Replay of " : "") + (Gimbal.modelName !== "" ? Gimbal.modelName : "Gimbal")
                + (Gimbal.uniqueId !== "" ? "  (" + Gimbal.uniqueId + ")" : "")
        color: layoutInfor._text_gray
        font.pixelSize: root._font
    }

    Row {
        id: header
        anchors.top: gimbalLine.bottom
        anchors.topMargin: root._u * 0.2
        width: parent.width
        Repeater {
            model: ["PARAMETER", "AT CONNECTION", "NOW", "CHANGED", ""]
            Text {
                width: header.width * root._cols[index]
                text: modelData
                color: layoutInfor._text_cyan
                font.pixelSize: root._font * 0.9
                elide: Text.ElideRight
            }
        }
    }

    ListView {
        id: list
        objectName: "changesList"
        anchors.top: header.bottom
        anchors.topMargin: root._u * 0.1
        anchors.bottom: status.top
        anchors.bottomMargin: root._u * 0.15
        width: parent.width
        clip: true
        model: root._changes
        delegate: Item {
            objectName: "changeRow_" + model.name
            width: list.width
            height: root._u * 0.75
            Rectangle {
                anchors.fill: parent
                color: index % 2 ? layoutInfor._profile_row_alt_color : "transparent"
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: list.width * root._cols[0]
                    text: model.name
                    color: layoutInfor._text_white
                    font.pixelSize: root._font
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "changeInitial_" + model.name
                    width: list.width * root._cols[1]
                    text: model.initial
                    color: layoutInfor._text_white
                    font.pixelSize: root._font
                }
                Text {
                    objectName: "changeCurrent_" + model.name
                    width: list.width * root._cols[2]
                    text: model.current
                    color: model.state === "refused" || model.state === "failed" ? layoutInfor._error_color
                                                                                 : layoutInfor._text_white
                    font.pixelSize: root._font
                }
                Text {
                    width: list.width * root._cols[3]
                    // Why a revert did not take, else when the value changed.
                    text: model.reason !== "" ? model.reason : model.when
                    elide: Text.ElideRight
                    color: model.reason !== "" ? layoutInfor._error_color : layoutInfor._text_gray
                    font.pixelSize: root._font
                }
                V_Button_Normal {
                    objectName: "revertChange_" + model.name
                    width: list.width * root._cols[4] * 0.9
                    height: root._u * 0.6
                    _header: model.state === "writing" ? "REVERTING" : "REVERT"
                    _headerPixelSize: 0.42
                    enabled: model.editable && model.state !== "writing"
                    on_Click: root._changes.revert(model.name)
                }
            }
        }
    }

    Text {
        objectName: "changesEmpty"
        anchors.centerIn: list
        visible: list.count === 0
        text: "Nothing changed since this gimbal connected."
        color: layoutInfor._text_gray
        font.pixelSize: root._font
    }

    // The last refusal or failure of a revert, or where the export went.
    Text {
        id: status
        objectName: "changesStatus"
        anchors.bottom: buttons.top
        anchors.bottomMargin: root._u * 0.15
        width: parent.width
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        text: root._exportResult
        color: text.indexOf("Saved") === 0 ? layoutInfor._text_gray : layoutInfor._error_color
        font.pixelSize: root._font * 0.9
    }

    V_DialogButtons {
        id: buttons
        namePrefix: "changes"
        labels: ["REVERT ALL", "EXPORT", "CLOSE"]
        buttonWidth: layoutInfor._width_unit_lv1 * 2.6
        disabledLabels: root._changes.count === 0 || root._changes.reverting || Gimbal.replaying
                        ? ["REVERT ALL"] : []
        onChosen: function (label) {
            if (label === "REVERT ALL")
                root._changes.revertAll()
            else if (label === "EXPORT") {
                exportFile.active = true
                exportFile.item.open()
            } else {
                root.close()
            }
        }
    }

    // Made when first wanted, from its own file: the panel loads without the
    // platform's file dialog.
    Loader {
        id: exportFile
        objectName: "changesExportLoader"
        active: false
        source: "V_ChangesExportDialog.qml"
        onLoaded: item.chosen.connect(root.exportTo)
    }

    // Also the way in for a chosen file without the dialog (tests, drops).
    function exportTo(url) {
        var path = url.toString()
        if (path.split("/").pop().indexOf(".") < 0)
            path += ".txt"
        var error = root._changes.exportTo(path)
        _exportResult = error === "" ? "Saved to " + decodeURIComponent(path.replace(/^file:\/\//, "")) : error
    }
}
