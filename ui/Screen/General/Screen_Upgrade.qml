import QtQuick 2.15
import "../../Components"

// Upgrade entry: this application, or the gimbal's firmware by hand or from
// the local catalogue. The firmware screens load inside this page, so the
// serial link stays in upgrade mode while they are shown.
Item {
    id: root
    objectName: "screenUpgrade"
    property bool _firmware_choice: false
    readonly property alias subLoader: subLoader
    readonly property bool _in_sub_page: subLoader.source.toString() !== ""

    function openManual() { subLoader.source = layoutInfor._page_upgrade_manual }
    function openAuto() { subLoader.source = layoutInfor._page_upgrade_auto }
    function backToEntry() { subLoader.source = ""; _firmware_choice = false }

    function upgradeThisApp() {
        usr_dialog_update_app._show_app("New version app OstraDesktop", "............................",
                                        layoutInfor._dialog_infor_height, layoutInfor._dialog_infor_width * 1.3,
                                        "app_update", "", "")
        appUpdate.autoCheckForUpdates()
        appUpdate.checkVersion()
    }

    // A downloaded image waits for the manual screen.
    Component.onCompleted: if (layoutInfor._is_auto_update) openManual()

    Text {
        objectName: "pageTitle"
        visible: !root._in_sub_page
        anchors.horizontalCenter: parent.horizontalCenter
        text: "UPGRADE"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
        font.bold: true
    }

    Column {
        anchors.centerIn: parent
        visible: !root._in_sub_page
        spacing: layoutInfor._height_unit_lv1 * 0.8
        readonly property real bw: Math.min(root.width * 0.45, layoutInfor._width_unit_lv1 * 6)
        readonly property real bh: layoutInfor._height_unit_lv1 * 1.3
        V_Button_Normal {
            objectName: "upgradeThisApp"
            visible: !root._firmware_choice
            width: parent.bw; height: parent.bh
            _header: "UPGRADE THIS APP"
            on_Click: root.upgradeThisApp()
        }
        V_Button_Normal {
            objectName: "upgradeFirmware"
            visible: !root._firmware_choice
            width: parent.bw; height: parent.bh
            _header: "UPGRADE FIRMWARE"
            on_Click: root._firmware_choice = true
        }
        V_Button_Normal {
            objectName: "upgradeManual"
            visible: root._firmware_choice
            width: parent.bw; height: parent.bh
            _header: "MANUAL UPGRADE"
            on_Click: root.openManual()
        }
        V_Button_Normal {
            objectName: "upgradeAuto"
            visible: root._firmware_choice
            width: parent.bw; height: parent.bh
            _header: "AUTO UPGRADE"
            on_Click: root.openAuto()
        }
    }

    Loader {
        id: subLoader
        objectName: "upgradeSubLoader"
        anchors.fill: parent
    }
    Connections {
        target: subLoader.item
        ignoreUnknownSignals: true
        function onBack() { root.backToEntry() }
    }
}
