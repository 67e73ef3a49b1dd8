import QtQuick 2.15

// A row of dialog buttons along the bottom of the panel.
Row {
    id: root
    property var labels: []
    property bool buttonsEnabled: true
    // Names the buttons <namePrefix>Button_<label>, so tests tell dialogs apart.
    property string namePrefix: "dialog"
    // Labels whose buttons stay disabled.
    property var disabledLabels: []
    // Wider for long labels.
    property real buttonWidth: layoutInfor._width_unit_lv1 * 2.5
    signal chosen(string label)
    anchors.bottom: parent.bottom
    anchors.horizontalCenter: parent.horizontalCenter
    spacing: layoutInfor._width_unit_lv1 * 0.5
    Repeater {
        model: root.labels
        V_Button_Normal {
            objectName: root.namePrefix + "Button_" + modelData
            width: root.buttonWidth
            height: layoutInfor._height_unit_lv1 * 1.1
            _header: modelData
            enabled: root.buttonsEnabled && root.disabledLabels.indexOf(modelData) < 0
            on_Click: root.chosen(modelData)
        }
    }
}
