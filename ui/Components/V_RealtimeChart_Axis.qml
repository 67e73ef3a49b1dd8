import QtQuick 2.15
import "../Helper/Readout.js" as Readout

// Scale beside a chart: the current value between the largest and the
// smallest seen; clicking Max or Min resets it.
Column {
    id: root
    property string _title: ""
    property real _value: 0
    // The current value as shown; a screen may set it at its own pace (the
    // largest and smallest still follow every value).
    property real _shown: _value
    property real delta_max: 0
    property real delta_min: 0
    property int _digits: 3
    // Values larger than this are taken as glitches and ignored.
    property real _ignore_above: 20
    property real _font_size: Math.max(8, layoutInfor._height_unit_lv1 * 0.35)
    spacing: _font_size * 0.3

    on_ValueChanged: {
        if (Math.abs(_value) > _ignore_above)
            return
        var v = Math.round(_value * 1000) / 1000
        if (v > delta_max)
            delta_max = v
        if (v < delta_min)
            delta_min = v
    }

    Text { text: root._title; color: layoutInfor._text_cyan; font.pixelSize: root._font_size }
    Repeater {
        model: [{ t: "Max", k: "max" }, { t: "", k: "now" }, { t: "Min", k: "min" }]
        Text {
            objectName: "axis_" + modelData.k
            text: (modelData.t ? modelData.t + ": " : "")
                  + Readout.fixed(modelData.k === "max" ? root.delta_max : modelData.k === "min" ? root.delta_min : root._shown, root._digits)
            color: modelData.k === "now" ? layoutInfor._text_white : layoutInfor._text_gray
            font.pixelSize: root._font_size
            MouseArea {
                anchors.fill: parent
                enabled: modelData.k !== "now"
                onClicked: modelData.k === "max" ? root.delta_max = 0 : root.delta_min = 0
            }
        }
    }
}
