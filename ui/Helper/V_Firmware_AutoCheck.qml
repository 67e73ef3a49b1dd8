import QtQuick 2.15

// The user's firmware-update preferences for the whole run, and the
// automatic check: once per run, after the first complete parameter load of
// a connection, when the preference asks for it.
QtObject {
    id: root
    property var dialog: null
    property bool _loaded: false

    function load() { userSettings.load_setting_XML() }

    function checkNow() {
        if (!layoutInfor._firm_update_auto_check || layoutInfor._check_update || !dialog)
            return false
        if (!gimbalSession.isSystemConnected || !mainWindow.is_show_main)
            return false
        layoutInfor._check_update = true
        dialog.open_checking(gimbalSession.onBoardSysId)
        return true
    }

    property Connections _settings: Connections {
        target: typeof userSettings !== "undefined" ? userSettings : null
        function onSig_setting_result(value) {
            layoutInfor._firm_update_auto_check = value.length > 0 && value[0] === "true"
            layoutInfor._firm_update_auto_down = value.length > 1 && value[1] === "true"
            root._loaded = true
        }
    }
    property Connections _session: Connections {
        target: typeof gimbalSession !== "undefined" ? gimbalSession : null
        function onLoadingParamsProcessingChanged(status) {
            if (!status)
                root.checkNow()
        }
    }
}
