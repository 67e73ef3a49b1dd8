import QtQuick 2.15
import "../Helper/ValueEditor.js" as Editor

// A value with minus and plus buttons, in tenths.
Item {
    id: root
    property real _valueInput: 0
    property real displayValue: 0
    property string _leftHeader: ""
    property string _rightHeader: ""
    property real _limit_min: -10
    property real _limit_max: 10
    property int _hold_direction: 0
    property bool _holding: false
    signal _send()
    signal _accepted()

    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 6

    on_ValueInputChanged: displayValue = _valueInput

    function _change(direction) {
        displayValue = Editor.clamp(Editor.roundTo(displayValue + direction * 0.1, 1), _limit_min, _limit_max)
    }

    Row {
        anchors.centerIn: parent
        spacing: root.width * 0.02
        Text { text: root._leftHeader; color: layoutInfor._text_white; font.pixelSize: Math.max(6, root.height * 0.4); anchors.verticalCenter: parent.verticalCenter }
        Repeater {
            model: ["-", "value", "+"]
            Item {
                width: modelData === "value" ? root.width * 0.3 : root.height
                height: root.height
                Rectangle {
                    anchors.fill: parent
                    visible: modelData !== "value"
                    color: pm.pressed ? layoutInfor._active_hovered_color : layoutInfor._active_color
                    border.color: layoutInfor._control_color
                    Text { anchors.centerIn: parent; text: modelData; color: layoutInfor._text_white; font.pixelSize: Math.max(6, root.height * 0.6) }
                    MouseArea {
                        id: pm
                        objectName: modelData === "+" ? "plus" : "minus"
                        anchors.fill: parent
                        enabled: modelData !== "value"
                        onPressed: root._change(modelData === "+" ? 1 : -1)
                        onPressAndHold: { root._hold_direction = modelData === "+" ? 1 : -1; root._holding = true; repeatTimer.start() }
                        onReleased: { repeatTimer.stop(); root._holding = false; root._send() }
                    }
                }
                TextInput {
                    visible: modelData === "value"
                    anchors.fill: parent
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(6, root.height * 0.5)
                    text: root.displayValue.toFixed(1)
                    onAccepted: {
                        if (text === "")
                            root.displayValue = 0
                        else if (!isNaN(Number(text)))
                            root.displayValue = Editor.clamp(Editor.roundTo(Number(text), 1), root._limit_min, root._limit_max)
                        text = Qt.binding(function () { return root.displayValue.toFixed(1) })
                        root._accepted()
                    }
                }
            }
        }
        Text { text: root._rightHeader; color: layoutInfor._text_white; font.pixelSize: Math.max(6, root.height * 0.4); anchors.verticalCenter: parent.verticalCenter }
    }

    Timer {
        id: repeatTimer
        interval: 100
        repeat: true
        onTriggered: { root._change(root._hold_direction); root._send() }
    }
}
