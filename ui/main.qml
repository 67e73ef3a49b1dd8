import QtQuick 2.15
import QtQuick.Window 2.15
import Ostra 1.0
import "Helper"
import "Helper/Layout.js" as Layout
import "Components"
import "Screen/General"
import "Screen/Conv"

Window {
    id: mainWindow
    objectName: "mainWindow"

    property bool is_flashing: true
    property bool is_show_main: false
    property bool isWritingFirmware: false
    property string _app_version: app_version
    property int gimbalModel: Gimbal.modelCode
    // Dialogs currently open, and a connection attempt of the connection page:
    // either keeps the dashboard disabled.
    property int _open_dialogs: 0
    property bool _connect_busy: false
    property bool _closing: false
    // The search or the device screen found a gimbal: the device screen offers CONNECT.
    property bool deviceFound: false
    // The separate charts window is asked for.
    property bool chartsWindowShown: false
    // A recording plays on the screens instead of a gimbal.
    readonly property bool _replaying: typeof sessionReplay !== "undefined" && !!sessionReplay && sessionReplay.active

    width: Qt.platform.os === "windows" ? 1280 : 1000
    height: Qt.platform.os === "windows" ? 960 : 750
    minimumWidth: 720
    minimumHeight: 540
    visible: true
    title: "OstraDesktop  v" + _app_version
    flags: is_flashing ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    color: is_flashing ? "transparent" : layoutInfor._background

    V_LayoutInfor {
        id: layoutInfor
        _window_width: mainWindow.width
        _window_height: mainWindow.height
    }
    V_TimeLapseState { id: timeLapseState }
    V_Input_Helper { id: inputHelper }
    V_Speed_Control { id: _speed_control }
    V_Conv_UI { id: usr_conv_ui }
    V_Conv_Helper { id: usr_conv_helper }

    function dialogOpened() { _open_dialogs += 1 }
    function dialogClosed() { _open_dialogs = Math.max(0, _open_dialogs - 1) }

    // Leaves the start-up screens behind: the dashboard takes the window.
    function showMain() {
        is_show_main = true
    }

    onIs_flashingChanged: {
        if (!is_flashing)
            height = height + 1
    }

    onGimbalModelChanged: usr_conv_ui.switch_background_logo(gimbalModel)

    Component.onCompleted: {
        var p = Layout.placement(Screen.desktopAvailableHeight, width, height,
                                 Screen.virtualX, Screen.virtualY, Screen.desktopAvailableWidth)
        x = p.x
        y = p.y
        profileManager.loadProfileList()
        firmwareAutoCheck.load()
        // A replay from the command line: straight to the dashboard, no search.
        if (_replaying) {
            is_flashing = false
            showMain()
            return
        }
        gimbalSession.requestHeartbeatStream()
    }

    onClosing: function (close) {
        if (_closing) {
            close.accepted = true
            return
        }
        close.accepted = false
        _closing = true
        layoutInfor.commitEdit()
        gimbalSession.stopStatusStreamRequest()
        if (typeof deferredQuit !== "undefined")
            deferredQuit.quitWhenSent()
        else
            quitTimer.start()
    }
    // Only where the application's own wall-clock quit is absent.
    Timer {
        id: quitTimer
        interval: 300
        onTriggered: Qt.quit()
    }

    Screen_Dashboard {
        id: mainDashboard
        objectName: "mainDashboard"
        // Below the replay bar while a recording plays, so it hides nothing.
        y: mainWindow._replaying ? replayBar.height : 0
        width: mainWindow.width
        height: mainWindow.height - y
        enabled: mainWindow._open_dialogs === 0 && !mainWindow._connect_busy
        scale: 0
        opacity: scale
        visible: scale > 0
        state: mainWindow.is_show_main ? "shown" : ""
        states: State { name: "shown"; PropertyChanges { target: mainDashboard; scale: 1 } }
        transitions: Transition {
            to: "shown"
            NumberAnimation { property: "scale"; duration: 300; easing.type: Easing.Linear }
        }
        onScaleChanged: if (scale === 1) shownInFull()
    }

    Loader {
        id: devSelectLoader
        objectName: "deviceSelectLoader"
        anchors.fill: parent
        active: !mainWindow.is_show_main
        z: 1
        sourceComponent: Screen_Device_Select {
            objectName: "screenDeviceSelect"
            shown: !mainWindow.is_flashing
        }
    }

    Loader {
        id: startupLoader
        active: !mainWindow.is_show_main && !mainWindow._replaying
        visible: mainWindow.is_flashing
        width: mainWindow.width * 0.6
        height: mainWindow.height / 2
        anchors.centerIn: parent
        z: 2
        sourceComponent: Screen_Startup {
            objectName: "screenStartup"
            onSearching_done: function (status) {
                mainWindow.is_flashing = false
                if (status && devSelectLoader.item)
                    devSelectLoader.item.set_view_index(devSelectLoader.item.get_model(Gimbal.modelCode))
            }
        }
    }

    V_ReplayBar {
        id: replayBar
        objectName: "replayBar"
        width: mainWindow.width
        height: Math.max(30, mainWindow.height * 0.055)
        z: 3
    }

    // Shared dialogs, one instance each, above every screen.
    V_Dialog_Confirm { id: usr_dialog_confirm; objectName: "usr_dialog_confirm" }
    WarningDialog {
        id: invertedErrorDialog
        objectName: "invertedErrorDialog"
        _title: "UNSUPPORTED SETUP"
        _content: "Fulmar doesn't support inverted mode. Please correct gimbal setup and try again"
        errorAvailable: mainWindow.is_show_main && Gimbal.status.known && Gimbal.status.invertedMountError
    }
    SystemStatusDialog { id: systemStatusDialog; objectName: "systemStatusDialog" }
    // Changes made for a gimbal that went away and was followed by another one.
    WarningDialog {
        id: notSentDialog
        objectName: "notSentDialog"
        _title: "CHANGES NOT SENT"
        _content: "These changes were made for a gimbal that is no longer connected and were not sent: "
                  + Gimbal.notSent.join(", ")
        errorAvailable: Gimbal.notSent.length > 0
        onClosed: Gimbal.clearNotSent()
    }
    V_Dialog_Confirm_RC { id: usr_dialog_confirm_rc; objectName: "usr_dialog_confirm_rc" }
    V_Dialog_Change { id: usr_dialog_change; objectName: "usr_dialog_change" }
    V_Dialog_Change_BaudRate { id: usr_dialog_changbaudrate; objectName: "usr_dialog_changbaudrate" }
    V_Dialog_Change_Mounting { id: usr_dialog_changmounting; objectName: "usr_dialog_changmounting" }
    V_Dialog_ReConnect { id: usr_dialog_reconnect; objectName: "usr_dialog_reconnect" }
    V_Dialog_Check_Latest_Firmware {
        id: usr_dialog_check_latest_firmware
        onUpgradeRequested: mainDashboard.active_upgrade_page()
    }
    V_Dialog_ModeSettings { id: usr_dialog_modesettings }
    V_Firmware_AutoCheck { id: firmwareAutoCheck; dialog: usr_dialog_check_latest_firmware }
    V_Dialog_Update_App { id: usr_dialog_update_app; objectName: "usr_dialog_update_app" }
    V_Dialog_Firmware_Flash { id: usr_dialog_firmware_flash; objectName: "usr_dialog_firmware_flash" }
    V_Dialog_Firmware_Release { id: usr_dialog_firmware_release; objectName: "usr_dialog_firmware_release" }
    V_Dialog_Firmware_Pull { id: usr_dialog_firmware_pull; objectName: "usr_dialog_firmware_pull" }
    V_Dialog_Firmware_ZipInfo { id: usr_dialog_firmware_zipinfo; objectName: "usr_dialog_firmware_zipinfo" }
    // Above the other dialogs: the upgrade screens' reminders and errors.
    V_Dialog_Confirm_Upgrade { id: usr_dialog_confirm_upgrade; objectName: "usr_dialog_confirm_upgrade"; z: 101 }
    // Tuning and calibration dialogs.
    V_Dialog_AutoTune { id: usr_dialog_autotune; objectName: "usr_dialog_autotune" }
    V_Dialog_Calib { id: usr_dialog_calib; objectName: "usr_dialog_calib" }
    V_Dialog_Calib_Accel_Tuning { id: usr_dialog_calib_accel_tuning; objectName: "usr_dialog_calib_accel_tuning" }
    V_Dialog_Selected_Accel_Tuning { id: usr_dialog_selected_accel_tuning; objectName: "usr_dialog_selected_accel_tuning" }
    V_Dialog_Accel_Manual_Calib { id: usr_dialog_manual_accel; objectName: "usr_dialog_manual_accel" }
    V_Dialog_Motor_Calib { id: usr_dialog_motor_calib; objectName: "usr_dialog_motor_calib" }
    V_Dialog_Calib_SearchHome { id: usr_dialog_calib_searchhome; objectName: "usr_dialog_calib_searchhome" }
    Password_Dialog { id: usr_dialog_password; objectName: "usr_dialog_password" }

    // Profile dialogs; a load preview opens above the predefined profiles.
    V_Dialog_Camera_Selecting { id: cameraSelectingDialog }
    V_Profile_Save_Dialog { id: profileSaveDialog }
    V_Profile_Save_Overwrite_Dialog { id: profileSaveOverwriteDialog }
    V_Profile_Delete_Dialog { id: profileDeleteDialog }
    V_Profile_Overwrite_Dialog { id: profileOverwriteDialog }
    ExportDialog { id: exportDialog }
    ExportDoneDialog { id: exportDoneDialog }
    V_Dialog_Profile_Load { id: profileLoadDialog }
    V_Profile_Email_Remind_Dialog { id: profileRemindDialog }

    Connections {
        target: gimbalSession
        function onIsMotorHasErrorChanged() {
            if (gimbalSession.isMotorHasError) {
                if (mainWindow.is_show_main)
                    systemStatusDialog.open()
            } else {
                systemStatusDialog.close()
            }
        }
    }

    Charts_Window {
        id: chartsWindow
        width: mainWindow.width
        height: mainWindow.height
    }
}
