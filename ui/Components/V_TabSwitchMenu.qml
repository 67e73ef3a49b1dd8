import QtQuick 2.15

// Two tabs; active_index is 0 for the left one, 1 for the right one.
Item {
    id: root
    property string left_header: ""
    property string right_header: ""
    property int active_index: 0
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 6
    Row {
        anchors.fill: parent
        V_TabSwitch {
            objectName: "tabLeft"
            width: root.width / 2; height: root.height
            _header: root.left_header; active: root.active_index === 0
            on_Click: root.active_index = 0
        }
        V_TabSwitch {
            objectName: "tabRight"
            width: root.width / 2; height: root.height
            _header: root.right_header; active: root.active_index === 1
            on_Click: root.active_index = 1
        }
    }
}
