import QtQuick 2.15
import "../../Components"

// The profiles page: the local view, and the cloud view behind its tab.
Item {
    id: root
    objectName: "screenProfiles"
    property bool _cloud: false
    readonly property real _head_h: Math.max(14, layoutInfor._height_unit_lv1 * 0.8)

    Text {
        objectName: "pageTitle"
        anchors.left: parent.left
        height: root._head_h
        verticalAlignment: Text.AlignVCenter
        text: "PROFILES"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
        font.bold: true
    }
    Row {
        anchors.right: parent.right
        height: root._head_h
        spacing: 2
        V_TabSwitch {
            objectName: "profilesTabLocal"
            width: layoutInfor._width_unit_lv1 * 2.6; height: parent.height
            _header: "LOCAL"; active: !root._cloud
            on_Click: root._cloud = false
        }
        V_TabSwitch {
            objectName: "profilesTabCloud"
            width: layoutInfor._width_unit_lv1 * 2.6; height: parent.height
            _header: "CLOUD"; active: root._cloud
            on_Click: root._cloud = true
        }
    }
    Loader {
        id: viewLoader
        objectName: "profilesViewLoader"
        y: root._head_h * 1.25
        width: parent.width
        height: parent.height - y
        source: root._cloud ? "qrc:/Screen/General/Screen_Profiles_Cloud.qml" : "qrc:/Screen/General/Screen_Profiles_Local.qml"
    }
}
