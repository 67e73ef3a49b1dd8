import QtQuick 2.15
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
                model: [{ t: "TILT", i: 4 }, { t: "ROLL", i: 7 }, { t: "PAN", i: 10 }]
                V_Display_Vertical {
                    objectName: "encoder" + modelData.t
                    // Three to the column, so the row never runs into the diagnostic values.
                    width: (encoders.width - 2 * encoderRow.spacing) / 3
                    height: root._u * 2
                    // Room for eight characters ("16383.00") in the box.
                    _value_em: 4.8
                    _box_fraction: 0.95
                    _header: modelData.t
                    _index: modelData.i
                    _valueInt: _data.at(modelData.i)
                    _allowInput: false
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
            model: [{ t: "DEBUG 1", i: 11 }, { t: "DEBUG 2", i: 12 }, { t: "DEBUG 3", i: 13 },
                    { t: "DEBUG 4", i: 14 }, { t: "DEBUG 8", i: 18 }]
            V_Display_Horizontal {
                objectName: "diagnostic" + (index + 1)
                width: parent.width
                height: root._u * 0.95
                _header: modelData.t
                _index: modelData.i
                _valueInt: _data.at(modelData.i)
                _digits_after_point: 2
                _limit_min: -65535
                _limit_max: 65535
                _allowInput: false
                _text_size: 0.5
            }
        }
    }
}
