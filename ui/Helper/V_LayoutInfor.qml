import QtQuick 2.15
import "Layout.js" as Layout

// Layout units, dialog sizes, palette and page addresses shared by every screen.
QtObject {
    id: root
    // The window whose size the units follow.
    property real _window_width: 1000
    property real _window_height: 750

    readonly property var _u: Layout.units(_window_width, _window_height)
    readonly property real _height_unit_lv1: _u.h1
    readonly property real _width_unit_lv1: _u.w1
    readonly property real _height_unit_lv2: _u.h2
    readonly property real _width_unit_lv2: _u.w2
    readonly property real _height_unit_lv3: _u.h3
    readonly property real _width_unit_lv3: _u.w3

    // Dialog sizes in pixels.
    readonly property real _dialog_confirm_height: _height_unit_lv1 * 4
    readonly property real _dialog_confirm_width: _width_unit_lv1 * 8.5
    readonly property real _dialog_password_height: _height_unit_lv1 * 8
    readonly property real _dialog_password_width: _width_unit_lv1 * 10
    readonly property real _dialog_calib_height: _height_unit_lv1 * 5
    readonly property real _dialog_calib_width: _width_unit_lv1 * 9
    readonly property real _dialog_input_height: _height_unit_lv1 * 5
    readonly property real _dialog_input_width: _width_unit_lv1 * 10
    readonly property real _dialog_newprofile_height: _height_unit_lv1 * 8
    readonly property real _dialog_newprofile_width: _width_unit_lv1 * 9
    readonly property real _dialog_profileload_height: _height_unit_lv1 * 5
    readonly property real _dialog_profileload_width: _width_unit_lv1 * 9
    readonly property real _dialog_manual_accel_height: _height_unit_lv1 * 7
    readonly property real _dialog_manual_accel_width: _width_unit_lv1 * 14
    readonly property real _dialog_infor_height: _height_unit_lv1 * 9
    readonly property real _dialog_infor_width: _width_unit_lv1 * 9
    readonly property real dialog_font_size: _u.dialogFont
    readonly property int _button_frame_width: 2

    // Palette.
    readonly property color _background: "#000000"
    readonly property color _screen_color: "black"
    readonly property color _app_background: "#152ECCFA"
    readonly property color _control_color: "cyan"
    readonly property color _active_color: "#3300ffff"
    readonly property color _active_hovered_color: "#6600ffff"
    readonly property color _inactive_color: "transparent"
    readonly property color _display_color: "white"
    readonly property color _status_color: "gray"
    readonly property color _error_color: "red"
    readonly property color _good_color: "#4CAF50"
    readonly property color _frame_color: "#ff00ffff"
    readonly property color _dialog_color: "#152ECCFA"
    readonly property color _dialog_border_color: "cyan"
    readonly property color _combobox_color: "#212121"
    readonly property color _profile_row_color: "#5500ffff"
    readonly property color _profile_row_alt_color: "#1100ffff"
    readonly property color _dialog_back_color: "#1100ffff"
    readonly property color _statusbar_color: "#1100ffff"
    readonly property color _text_white: "white"
    readonly property color _text_black: "black"
    readonly property color _text_cyan: "cyan"
    readonly property color _text_gray: "gray"

    // Pages, by resource address.
    readonly property string _page_connect: "qrc:/Screen/General/Screen_Connect.qml"
    readonly property string _page_settings: "qrc:/Screen/General/Screen_Settings.qml"
    readonly property string _page_monitor: "qrc:/Screen/General/Screen_Monitor.qml"
    readonly property string _page_profiles: "qrc:/Screen/General/Screen_Profiles_Test.qml"
    readonly property string _page_info: "qrc:/Screen/General/Screen_Info.qml"
    readonly property string _page_upgrade: "qrc:/Screen/General/Screen_Upgrade.qml"
    readonly property string _page_timelapse: "qrc:/Screen/General/Screen_TimeLapse.qml"
    readonly property string _page_record: "qrc:/Screen/General/Screen_Record.qml"
    readonly property string _page_settings_stiffness: "qrc:/Screen/General/Screen_Settings_Stiffness.qml"
    readonly property string _page_settings_follow: "qrc:/Screen/General/Screen_Settings_Follow.qml"
    readonly property string _page_settings_controls: "qrc:/Screen/General/Screen_Settings_Controls.qml"
    readonly property string _page_settings_imu: "qrc:/Screen/General/Screen_Settings_Imu.qml"
    readonly property string _page_settings_canlink: "qrc:/Screen/General/Screen_Settings_Canlink.qml"
    readonly property string _page_settings_rotation: "qrc:/Screen/General/Screen_Settings_Rotation.qml"
    readonly property string _page_settings_motor: "qrc:/Screen/General/Screen_Settings_Motor.qml"
    readonly property string _page_monitor_charts: "qrc:/Screen/General/Screen_Monitor_Charts.qml"
    readonly property string _page_monitor_diagnostic: "qrc:/Screen/General/Screen_Monitor_Diagnostic.qml"
    readonly property string _page_upgrade_manual: "qrc:/Screen/General/Screen_Upgrade_Firmware_Manual.qml"
    readonly property string _page_upgrade_auto: "qrc:/Screen/General/Screen_Upgrade_Firmware_Auto.qml"

    // Pictures.
    readonly property string _image_logo: "qrc:/image/logo_ostra.svg"
    // Width over height of the logo's picture.
    readonly property real _image_logo_aspect: 3
    readonly property string _image_background_default: "qrc:/image/background_default.svg"
    readonly property string _image_background_wren_u: "qrc:/image/background_wren_u.svg"
    readonly property string _image_gauge_back: "qrc:/image/gauge_back.svg"
    readonly property string _image_needle_tilt: "qrc:/image/needle_tilt.svg"
    readonly property string _image_needle_roll: "qrc:/image/needle_roll.svg"
    readonly property string _image_needle_pan: "qrc:/image/needle_pan.svg"

    // The maker's web site, for the catalogue's links.
    property string _maker_website: typeof serviceConfig !== "undefined" ? serviceConfig.makerWebsite
                                                                         : "https://www.korvel.com/"

    readonly property string defaultScreenHeader: "INFORMATION"
    // The value editor being edited; commitEdit() writes what it holds and
    // ends the edit (before a click elsewhere, a page change or closing).
    property var input_item_selected: null
    function commitEdit() {
        var e = input_item_selected
        input_item_selected = null
        if (e && typeof e.finishEdit === "function")
            e.finishEdit()
        else if (e)
            e.focus = false
    }
    property string _firmware_folder: ""
    property string _firmware_path: ""
    property bool _firm_update_auto_check: false
    property bool _firm_update_auto_down: false
    property bool _check_update: false
    property bool _is_auto_update: false
    readonly property string _os_device_get: Qt.platform.os
    property int device_type: 0
}
