import QtQuick 2.15
import QtQuick.Controls 2.15

// Dashboard menu button; the buttons of one menu form an exclusive group.
Item {
    id: root
    property string _header: ""
    property real _headerPixelSize: 0.3
    property bool checked: false
    property ButtonGroup exclusiveGroup: null
    property bool _lit: false
    signal _click()
    signal _press_and_hold()

    // Lets a ButtonGroup keep one button checked.
    readonly property AbstractButton _groupButton: AbstractButton {
        checkable: true
        onCheckedChanged: root.checked = checked
        ButtonGroup.group: root.exclusiveGroup
    }

    onCheckedChanged: _groupButton.checked = checked
    Component.onCompleted: _groupButton.checked = checked
    opacity: enabled ? 1 : 0.4

    Rectangle {
        anchors.fill: parent
        color: (root.checked || root._lit) ? layoutInfor._active_color
             : area.containsMouse ? layoutInfor._active_hovered_color : layoutInfor._inactive_color
        border.color: root.checked ? layoutInfor._control_color : layoutInfor._status_color
        border.width: 1
    }
    V_CornerFrame { anchors.fill: parent; _color: root.checked ? layoutInfor._frame_color : layoutInfor._status_color }
    Text {
        anchors.centerIn: parent
        text: root._header
        color: root.checked ? layoutInfor._text_cyan : layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * root._headerPixelSize)
        font.bold: root.checked
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onPressed: {
            // A typed value is written before the button takes the user elsewhere.
            layoutInfor.commitEdit()
            if (!root.checked)
                root._lit = true
        }
        onCanceled: root._lit = false
        onReleased: {
            if (!root._lit)
                return
            root._lit = false
            if (containsMouse) {
                root._click()
                root.checked = true
            }
        }
        onPressAndHold: root._press_and_hold()
    }
}
