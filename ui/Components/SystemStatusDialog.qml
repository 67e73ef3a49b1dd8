import QtQuick 2.15

// Per-axis motor status with a troubleshooting guide.
V_Dialog_Base {
    id: root
    _title: "MOTOR STATUS"
    _height: parent ? parent.height * 0.7 : 500
    _width: parent ? parent.width * 0.55 : 500

    readonly property var _rows: ["ENCODER", "PHASE", "ANGLE"]
    readonly property var _columns: ["TILT", "ROLL", "PAN"]

    // Opens only while the session allows the motor status to be shown.
    _can_open: (!!gimbalSession && gimbalSession.enableMotorStatus === true)

    Connections {
        target: gimbalSession
        function onEnableMotorStatusChanged() { if (!gimbalSession.enableMotorStatus) root.close() }
    }

    function _error(row, column) {
        var names = [["isTiltEncoderError", "isRollEncoderError", "isPanEncoderError"],
                     ["isTiltPhaseError", "isRollPhaseError", "isPanPhaseError"],
                     ["isTiltAngleError", "isRollAngleError", "isPanAngleError"]]
        // The session object goes first when the application ends.
        return !!gimbalSession && gimbalSession[names[row][column]] === true
    }

    Column {
        anchors.fill: parent
        spacing: root.panel.height * 0.02
        Grid {
            id: grid
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 4
            spacing: root.panel.width * 0.02
            property real cellW: root.panel.width * 0.18
            property real cellH: root.panel.height * 0.06
            Repeater {
                model: 16
                Text {
                    readonly property int r: Math.floor(index / 4) - 1
                    readonly property int c: index % 4 - 1
                    readonly property bool bad: r >= 0 && c >= 0 && root._error(r, c)
                    objectName: r >= 0 && c >= 0 ? "status_" + root._rows[r] + "_" + root._columns[c] : ""
                    width: grid.cellW
                    height: grid.cellH
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Math.max(6, grid.cellH * 0.6)
                    font.bold: r < 0 || c < 0
                    text: r < 0 ? (c < 0 ? "" : root._columns[c]) : c < 0 ? root._rows[r] : (bad ? "ERROR" : "OK")
                    color: r < 0 || c < 0 ? layoutInfor._text_cyan : bad ? "#f44336" : "#4CAF50"
                }
            }
        }
        Text {
            text: "Troubleshooting Guide"
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.8)
        }
        Repeater {
            model: [["ENCODER error: ", "Double check motor cable connections and contact Support Team to check the encoder signal"],
                    ["PHASE error: ", "Remove all potential factors that can prevent the motor to move and reset the gimbal, if the error still happens, contact Support Team to get help"],
                    ["ANGLE error: ", "Remove all potential factors that can prevent the motor to move, make sure the Tilt and Roll axis are at correct angle before turning ON the motors. If the error still happens, contact Support Team to get help"]]
            Text {
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: "<b>" + modelData[0] + "</b>" + modelData[1]
                color: layoutInfor._text_white
                font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.6)
            }
        }
    }
    V_DialogButtons {
        labels: ["CLOSE"]
        onChosen: {
            gimbalSession.triggerMotorStatus(false)
            root.close()
        }
    }
}
