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
    // One order in every dialog: the buttons that leave without acting on the
    // left, the ones that act on the right, each group in the order given.
    readonly property var _leaving: ["CANCEL", "NO", "EXIT", "CLOSE"]
    readonly property var orderedLabels: {
        var leave = [], act = []
        for (var i = 0; i < labels.length; ++i)
            (_leaving.indexOf(labels[i]) >= 0 ? leave : act).push(labels[i])
        return leave.concat(act)
    }
    anchors.bottom: parent.bottom
    anchors.horizontalCenter: parent.horizontalCenter
    spacing: layoutInfor._width_unit_lv1 * 0.5
    Repeater {
        model: root.orderedLabels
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
