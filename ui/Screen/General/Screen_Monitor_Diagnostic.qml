import QtQuick 2.15
import Ostra 1.0
import "../../Components"

// Encoder readings and the controller's diagnostic values, read only.
Item {
    id: root
    objectName: "monitorDiagnostic"
    readonly property real _u: layoutInfor._height_unit_lv1
    readonly property real _w: layoutInfor._width_unit_lv1

    Column {
        id: encoders
        x: root.width * 0.04
        width: root.width * 0.44
        spacing: root._u * 0.3
        Text { text: "ENCODER"; color: layoutInfor._text_cyan; font.pixelSize: Math.max(7, root._u * 0.45); font.bold: true }
        Row {
            id: encoderRow
            spacing: encoders.width * 0.03
            Repeater {
                model: [{ t: "TILT", key: "tilt" }, { t: "ROLL", key: "roll" }, { t: "PAN", key: "pan" }]
                V_Readout {
                    objectName: "encoder" + modelData.t
                    // Three to the column, so the row never runs into the diagnostic values.
                    width: (encoders.width - 2 * encoderRow.spacing) / 3
                    height: root._u * 2
                    // Room for eight characters ("16383.00") in the box.
                    _value_em: 4.8
                    _box_fraction: 0.95
                    _header: modelData.t
                    value: Gimbal.encoders.known ? Gimbal.encoders[modelData.key] : undefined
                }
            }
        }
    }

    Column {
        x: root.width * 0.52
        width: root.width * 0.46
        spacing: root._u * 0.1
        Text { text: "DIAGNOSTIC"; color: layoutInfor._text_cyan; font.pixelSize: Math.max(7, root._u * 0.45); font.bold: true }
        Repeater {
            // Debug values 1 to 4 and 8 (entries 0 to 3 and 7).
            model: [{ t: "DEBUG 1", i: 0 }, { t: "DEBUG 2", i: 1 }, { t: "DEBUG 3", i: 2 },
                    { t: "DEBUG 4", i: 3 }, { t: "DEBUG 8", i: 7 }]
            V_Readout {
                objectName: "diagnostic" + (index + 1)
                width: parent.width
                height: root._u * 0.95
                vertical: false
                _header: modelData.t
                value: Gimbal.debug.values[modelData.i]
                decimals: 2
                _text_size: 0.5
            }
        }
    }
}
