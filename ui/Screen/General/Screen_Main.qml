import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper"

// What the window holds past the search splash: the dashboard, the device
// screen, the replay bar, the shared dialogs and the charts window.
Item {
    id: mainScene

    // The search found a gimbal: the device screen turns to its model.
    function showFoundModel() {
        if (devSelectLoader.item)
            devSelectLoader.item.set_view_index(devSelectLoader.item.get_model(Gimbal.modelCode))
    }

    Component.onCompleted: firmwareAutoCheck.load()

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
