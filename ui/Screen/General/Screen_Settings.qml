import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/TuningRules.js" as Rules

// The settings page: a menu of tuning screens across the top and the chosen
// screen below it.
Item {
    id: root
    objectName: "screenSettings"
    readonly property var _entries: Rules.menuEntries(Gimbal.mavlinkV1)
    readonly property alias loader: subLoader
    readonly property real _menuH: Math.min(layoutInfor._height_unit_lv1 * 0.9, height * 0.12)
    readonly property real _menuW: Math.min(layoutInfor._width_unit_lv1 * 2.2, width * 0.95 / Math.max(1, _entries.length))

    function select(header) {
        for (var i = 0; i < menuRepeater.count; ++i) {
            var b = menuRepeater.itemAt(i)
            if (b && b._header === header) {
                b.checked = true
                subLoader.source = b._source
                return true
            }
        }
        return false
    }

    // Releasing the mouse anywhere on the page ends the edit of a value.
    MouseArea {
        anchors.fill: parent
        onReleased: {
            layoutInfor.commitEdit()
        }
    }

    ButtonGroup { id: settingsGroup }

    Row {
        id: menu
        objectName: "settingsMenu"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root._menuW * 0.05
        Repeater {
            id: menuRepeater
            model: root._entries
            // The entries are rebuilt when the protocol version becomes known:
            // the screen on show keeps its entry lit.
            onItemAdded: function (index, item) {
                if (subLoader.source.toString() !== "" && item._source === subLoader.source.toString())
                    item.checked = true
            }
            V_MenuItem {
                objectName: "settingsMenu_" + modelData.header
                width: root._menuW * 0.95
                height: root._menuH
                _header: modelData.header
                _headerPixelSize: 0.28
                _source: modelData.page
                _loader: subLoader
                exclusiveGroup: settingsGroup
            }
        }
    }

    // This session's changes, from every settings screen; in the empty band above the page.
    V_ChangesEntry {
        anchors.right: parent.right
        anchors.bottom: parent.top
        anchors.bottomMargin: root._menuH * 0.1
        height: root._menuH * 0.7
        width: root._menuW * 1.3
    }

    Loader {
        id: subLoader
        objectName: "settingsLoader"
        anchors.top: menu.bottom
        anchors.topMargin: root._menuH * 0.25
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Timer {
        id: firstSelect
        interval: 150
        running: true
        onTriggered: root.select("STIFFNESS")
    }
}
