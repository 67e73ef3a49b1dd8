import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"

// The main dashboard: gauges, mode and power panels, the menu with its page
// area, and the status bar.
Item {
    id: root
    readonly property real _h: height
    readonly property real _w: width
    property string _current_page: ""
    readonly property alias pageLoader: pageLoader
    readonly property alias progressBar: progressBar
    readonly property bool _menu_enabled: !timeLapseState.running && !mainWindow.isWritingFirmware
    // A replay shows a gimbal, but nothing can be commanded.
    readonly property bool _connected: Gimbal.connected && !Gimbal.replaying
    readonly property bool _motors_on: Gimbal.status.known && Gimbal.status.motorsOn
    readonly property int _mode: Gimbal.mode.mode
    readonly property bool _axis_error: Gimbal.status.known && (Gimbal.status.tiltError || Gimbal.status.rollError
                                                               || Gimbal.status.panError || Gimbal.status.imuError)
    property int _highlight_mode: 0

    on_ModeChanged: {
        var m = Number(_mode)
        if (m === 1 || m === 2 || m === 3)
            _highlight_mode = m
    }
    // No gimbal, no mode: nothing stays lit from the last one.
    on_ConnectedChanged: if (!_connected) _highlight_mode = 0

    // Runs each time the dashboard reaches full scale.
    function shownInFull() {
        cameraButton.visible = usr_conv_helper._is_wren_u
        progressBar.restart()
        paramsDelay.restart()
    }

    function updateParams() {
        if (Gimbal.mavlinkV1) {
            gimbalSession.requestAllParams()
            gimbalSession.setParamReadyToSet(true)
        } else {
            gimbalSession.requestAllParams_mav2()
        }
    }

    function toScreen(page) {
        var prev = _current_page
        if (prev !== page) {
            if (prev === layoutInfor._page_timelapse || prev === layoutInfor._page_record)
                inputHelper.restore_rc_mode()
            if (prev === layoutInfor._page_upgrade) {
                serialConnection.change_parity_4_normal()
                // The upgrade screens stop the tool's heartbeat; whatever happened
                // there, the other pages need it again.
                gimbalSession.requestSendHeartbeat(true)
                if (!gimbalSession.isSystemConnected)
                    gimbalSession.requestHeartbeatStream()
            }
            if (page === layoutInfor._page_upgrade)
                serialConnection.change_parity_4_upgrade()
        }
        if (page === layoutInfor._page_info)
            gimbalSession.send_unique_device_id_request()
        _current_page = page
        pageLoader.source = page
        pageIn.restart()
    }

    function active_upgrade_page() { btnUpgrade.checked = true; toScreen(layoutInfor._page_upgrade) }
    function active_connect_page() { btnConnect.checked = true; toScreen(layoutInfor._page_connect) }
    function setting_checked() { btnSettings.checked = true; toScreen(layoutInfor._page_settings) }
    function profiles_checked() { btnProfiles.checked = true; toScreen(layoutInfor._page_profiles) }

    Component.onCompleted: setting_checked()

    Timer { id: paramsDelay; interval: 500; onTriggered: root.updateParams() }

    Screen_Frame { anchors.fill: parent }

    // A click anywhere takes the focus from the value being edited.
    MouseArea {
        anchors.fill: parent
        onPressed: function (mouse) {
            layoutInfor.commitEdit()
            mouse.accepted = false
        }
    }

    // Mode and power panels, then the three gauges.
    Row {
        id: topRow
        y: root._h / 9 * 0.25
        x: root._w * 0.015
        readonly property real gauge: Math.min(root._h * 0.25, (root._w * 0.95 - modePanel.width - powerPanel.width - root._w / 16 * 2.5) / 3)
        height: gauge
        spacing: root._w * 0.015

        Column {
            id: modePanel
            objectName: "modePanel"
            width: root._w / 16 * 3
            height: parent.height
            spacing: height * 0.04
            Rectangle {
                width: parent.width; height: parent.height * 0.13
                color: "white"
                Text { anchors.centerIn: parent; text: "MODE"; color: "black"; font.bold: true; font.pixelSize: Math.max(6, parent.height * 0.7) }
            }
            Row {
                width: parent.width
                height: parent.height * 0.55
                Repeater {
                    model: [{ t: "Lock", m: 1, img: "qrc:/icons/lock.svg" },
                            { t: "Follow", m: 2, img: "qrc:/icons/follow.svg" },
                            { t: "Mapping", m: 3, img: "qrc:/icons/mapping.svg" }]
                    V_Button_Image {
                        objectName: "mode" + modelData.t
                        width: parent.width / 3
                        height: parent.height
                        _image: modelData.img
                        _content: modelData.t
                        _status: root._highlight_mode === modelData.m
                        enabled: root._motors_on && root._connected && (modelData.m !== 3 || !Gimbal.mavlinkV1)
                        onClick: {
                            root._highlight_mode = modelData.m
                            gimbalSession.setGimbalMode(modelData.m)
                            root.updateParams()
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: layoutInfor._status_color }
            V_Button_Normal {
                objectName: "modeSettings"
                width: parent.width * 0.6; height: parent.height * 0.14
                anchors.horizontalCenter: parent.horizontalCenter
                _header: "Settings"
                _headerPixelSize: 0.5
                _is_include_frame: false
                on_Click: usr_dialog_modesettings.show_dialog("MODE SETTINGS")
            }
        }

        Column {
            id: powerPanel
            objectName: "powerPanel"
            width: root._w / 16 * 1.3
            height: parent.height
            spacing: height * 0.04
            Rectangle {
                width: parent.width; height: parent.height * 0.13
                color: "white"
                Text { anchors.centerIn: parent; text: "POWER"; color: "black"; font.bold: true; font.pixelSize: Math.max(6, parent.height * 0.7) }
            }
            V_Button_Image {
                objectName: "powerButton"
                width: parent.width
                height: parent.height * 0.55
                _image: "qrc:/icons/power.svg"
                _content: root._motors_on ? "ON" : "OFF"
                _status: root._motors_on
                _had_animation: true
                enabled: root._connected && !root._axis_error
                onClick: gimbalSession.setMotorsOn(!root._motors_on)
            }
        }

        Row {
            leftPadding: root._w / 32
            spacing: root._w / 16
            Repeater {
            model: [{ t: "Tilt", a: "tilt", type: 1, off: 0 }, { t: "Roll", a: "roll", type: 3, off: 90 },
                    { t: "Pan", a: "pan", type: 2, off: 90 }]
            V_Gauge {
                objectName: "gauge" + modelData.t
                width: topRow.gauge
                height: width
                _title: modelData.t
                _value: Gimbal.attitude.known ? Gimbal.attitude[modelData.a] : undefined
                _type: modelData.type
                _offset: modelData.off
                _direction: 1
            }
            }
        }
    }

    // Debug values: all in debug mode, 1 to 8 also for the Wren Skua.
    Column {
        id: debugColumn
        objectName: "debugColumn"
        anchors.right: parent.right
        anchors.rightMargin: root._w * 0.01
        y: root._h * 0.01
        readonly property bool _skua: Gimbal.modelCode === 170 && Gimbal.baseMode === 170
        visible: qt_debug || _skua
        Repeater {
            model: 14
            Text {
                // Hidden, it does not follow the values: a changed text is
                // laid out and a frame drawn even where nothing shows.
                readonly property var v: debugColumn.visible && Gimbal.debug.known ? Gimbal.debug.values[index] : undefined
                visible: index < 8 || qt_debug
                text: "[" + (index + 1) + "]: " + (v === undefined ? "NaN" : Number(v).toFixed(2))
                color: layoutInfor._text_gray
                font.pixelSize: Math.max(6, root._h * 0.016)
            }
        }
    }

    V_Camera_Setting {
        id: cameraButton
        objectName: "cameraButton"
        visible: false
        anchors.right: parent.right
        // Below the right menu column with a gap, at the edge, above the status bar.
        readonly property real _below_menu: controlArea.y + rightMenu.y + btnUpgrade.y + btnUpgrade.height + root._h * 0.02
        y: _below_menu
        height: Math.min(root._h / 5, statusBar.y - _below_menu - root._h * 0.01)
        width: height * 0.4
        on_Click: cameraSelectingDialog.show_dialog()
    }
    Connections {
        target: usr_conv_helper
        function on_Is_wren_uChanged() { if (!usr_conv_helper._is_wren_u) cameraButton.visible = false }
    }

    // Control area: menu columns with the page area between them.
    Item {
        id: controlArea
        y: root._h / 9 * 3.25
        width: root._w
        height: root._h / 9 * 5
        readonly property real colW: root._w / 16 * 3 * 0.7
        readonly property real gapW: root._w / 16 * 3 * 0.15
        readonly property real btnH: height / 9 * 1.2

        ButtonGroup { id: menuGroup }

        Column {
            x: controlArea.gapW
            y: controlArea.height * 0.1
            spacing: controlArea.btnH * 0.5
            V_Button {
                id: btnConnect; objectName: "menuConnection"
                width: controlArea.colW; height: controlArea.btnH
                _header: "CONNECTION"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_connect)
            }
            V_Button {
                id: btnSettings; objectName: "menuSettings"
                width: controlArea.colW; height: controlArea.btnH
                _header: "SETTINGS"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_settings)
            }
            V_Button {
                id: btnMonitor; objectName: "menuMonitor"
                width: controlArea.colW; height: controlArea.btnH
                _header: "MONITOR"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_monitor)
            }
            // Replay and time-lapse: not among the six pages of the menu; this
            // opens the replay page, which leads on to the time-lapse page.
            V_Button {
                id: btnMotion; objectName: "menuMotion"
                width: controlArea.colW; height: controlArea.btnH
                _header: "MOTION"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_record)
            }
        }

        Item {
            id: pageArea
            x: controlArea.gapW * 2 + controlArea.colW
            width: root._w / 16 * 10
            height: controlArea.height
            Loader {
                id: pageLoader
                objectName: "pageLoader"
                y: parent.height * 0.1
                width: parent.width
                height: parent.height * 0.9
                NumberAnimation on scale { id: pageIn; from: 0; to: 1; duration: 400; running: false }
            }
        }

        Column {
            id: rightMenu
            x: root._w - controlArea.gapW - controlArea.colW
            y: controlArea.height * 0.1
            spacing: controlArea.btnH * 0.5
            V_Button {
                id: btnProfiles; objectName: "menuProfiles"
                width: controlArea.colW; height: controlArea.btnH
                _header: "PROFILES"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_profiles)
            }
            V_Button {
                id: btnInfo; objectName: "menuInfo"
                width: controlArea.colW; height: controlArea.btnH
                _header: "INFO"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_info)
            }
            V_Button {
                id: btnUpgrade; objectName: "menuUpgrade"
                width: controlArea.colW; height: controlArea.btnH
                _header: "UPGRADE"; exclusiveGroup: menuGroup; enabled: root._menu_enabled
                on_Click: root.toScreen(layoutInfor._page_upgrade)
            }
        }
    }

    V_StatusBar {
        id: statusBar
        objectName: "statusBar"
        anchors.bottom: parent.bottom
        width: root._w
        height: root._h / 9 * 0.5
    }
    V_ProgressParams {
        id: progressBar
        objectName: "paramProgressBar"
        anchors.fill: statusBar
        following: root.visible
        suspended: root._current_page === layoutInfor._page_upgrade
        onRetry: root.updateParams()
    }
}
