import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import Ostra 1.0
import "../../Components"
import "../../Helper/ProfileRules.js" as Rules

// The local view: the firmware package's default profiles for this
// gimbal's firmware, then the user's own, with their details and buttons.
Item {
    id: root
    objectName: "screenProfilesLocal"
    property var _entries: []
    property int _selected: -1
    property string _default_address: ""
    property string _import_folder: ""
    readonly property bool _connected: Gimbal.connected
    // A profile is written only from values all read from this gimbal.
    readonly property bool _values_known: Gimbal.paramsReady
    readonly property var _entry: _selected >= 0 && _selected < _entries.length ? _entries[_selected] : null
    readonly property var _rules: Rules.localButtons(_connected, _entry, _values_known)
    readonly property var _fields: _entry ? profileManager.nameFields(_entry.name) : ({ camera: "", lens: "", model: "", firmware: "" })
    readonly property real _row_h: Math.max(16, layoutInfor._height_unit_lv1 * 0.75)
    readonly property real _font: Math.max(9, layoutInfor._height_unit_lv1 * 0.42)

    function refresh() {
        var keep = _entry
        var defaults = _default_address !== "" ? cloud_profile.get_all_files_local_default(_default_address) : []
        _entries = Rules.buildLocalList(defaults, _default_address, cloud_profile.get_all_files_in_upload_folder())
        _selected = -1
        if (keep) {
            for (var i = 0; i < _entries.length; ++i) {
                if (_entries[i].name === keep.name && _entries[i].folder === keep.folder)
                    _selected = i
            }
        }
    }

    Component.onCompleted: {
        // The repository depends on the model variant as well as the model code.
        var serial = Gimbal.param("SERIAL_NUMBER")
        firmwareList.getSerialNumber(serial.known ? Math.trunc(serial.rawValue) : 0)
        firmwareList.getSerialBaseMode(Gimbal.baseMode)
        firmwareList.load_xml_local(Gimbal.modelCode)
        refresh()
    }

    Connections {
        target: firmwareList
        function onSig_XmlListLoad(paths) {
            var versions = []
            for (var i = 0; i < paths.length; ++i)
                versions.push(firmwareList.getLocalXml(paths[i]))
            var gimbal = profileManager.firmwareVersion()
            root._default_address = Rules.matchingDefaults(paths, versions, gimbal).current
            root.refresh()
        }
    }
    Connections {
        target: profileManager
        function onSigReloadProfile() { root.refresh() }
        // An import that was refused (too large, unreadable) says why.
        function onProfileRefused(reason) {
            if (root._importing)
                profileRemindDialog.show_message("Import failed:\n" + reason, "IMPORT")
        }
        function onSigUrlProfile(folder) { root._import_folder = folder }
    }
    Connections {
        target: cloud_profile
        function onLocal_profiles() { root.refresh() }
    }
    Connections {
        target: profileSaveDialog
        function onClosed() { root.refresh() }
    }

    FileDialog {
        id: importDialog
        objectName: "profileImportDialog"
        title: "Please choose a file"
        nameFilters: ["XML file (*.xml)", "All file (*)"]
        selectExisting: true
        selectMultiple: false
        // Choosing a filter moves the dialog to the folder of the last import.
        onSelectedNameFilterChanged: if (root._import_folder !== "") folder = root._import_folder
        onAccepted: root.importChosen(fileUrl.toString(), folder.toString())
    }

    // The list.
    Rectangle {
        id: listPanel
        width: parent.width * 0.58
        height: parent.height
        color: "transparent"
        border.color: layoutInfor._status_color
        Row {
            id: listHead
            x: parent.width * 0.03
            height: root._row_h
            spacing: parent.width * 0.04
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "LOCAL PROFILES"
                color: layoutInfor._text_cyan
                font.bold: true
                font.pixelSize: root._font
            }
            Text {
                objectName: "profileCount"
                anchors.verticalCenter: parent.verticalCenter
                text: String(root._entries.length)
                color: layoutInfor._text_white
                font.pixelSize: root._font
            }
        }
        ListView {
            id: list
            objectName: "profileList"
            anchors.top: listHead.bottom
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            x: 2
            width: parent.width - 4
            clip: true
            model: root._entries
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                objectName: "profileEntry_" + index
                readonly property string entryName: modelData.name
                readonly property bool entryDefault: modelData.isDefault
                width: list.width
                height: root._row_h
                color: index === root._selected ? layoutInfor._profile_row_color
                     : index % 2 ? layoutInfor._profile_row_alt_color : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: parent.width * 0.03
                    width: parent.width * (modelData.isDefault ? 0.7 : 0.94)
                    text: profileManager.displayName(modelData.name)
                    elide: Text.ElideRight
                    color: layoutInfor._text_white
                    font.pixelSize: root._font
                }
                Text {
                    visible: modelData.isDefault
                    anchors.right: parent.right
                    anchors.rightMargin: parent.width * 0.03
                    anchors.verticalCenter: parent.verticalCenter
                    text: "DEFAULT"
                    color: layoutInfor._text_gray
                    font.pixelSize: root._font * 0.8
                }
                MouseArea { anchors.fill: parent; onClicked: root._selected = index }
            }
        }
    }

    // Details and buttons.
    Column {
        x: listPanel.width + parent.width * 0.03
        width: parent.width - x
        height: parent.height
        spacing: root._row_h * 0.12
        Repeater {
            model: ["profileModel", "profileFirmware", "profileCamera", "profileLens"]
            Text {
                objectName: modelData
                width: parent.width
                text: root._detail(index)
                // Long camera and lens names take a second line before eliding.
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                color: layoutInfor._text_white
                font.pixelSize: root._font
            }
        }
        Item { width: 1; height: root._row_h * 0.2 }
        Grid {
            columns: 2
            spacing: root._row_h * 0.2
            readonly property real cellW: (parent.width - spacing) / 2
            Repeater {
                // Fixed labels, so the buttons stay put while the rules change.
                model: ["REFRESH", "IMPORT", "EXPORT", "LOAD", "DELETE", "NEW", "OVERWRITE"]
                V_Button_Normal {
                    objectName: "profileButton_" + modelData
                    width: parent.cellW
                    height: root._row_h * 1.15
                    _header: modelData
                    _headerPixelSize: 0.42
                    enabled: root._enabled(modelData)
                    on_Click: if (enabled) root.press(modelData)
                }
            }
        }
    }

    // A file chosen in the import dialog, and the dialog's folder.
    function importChosen(fileUrl, folderUrl) {
        if (!_connected)
            return
        profileManager.localStorageSaveUrlProfile(String(folderUrl))
        _importing = true
        profileManager.importProfile(String(fileUrl))
        _importing = false
    }
    property bool _importing: false

    function _detail(i) {
        var f = _fields
        return i === 0 ? "Model: " + (_entry ? profileManager.modelNameOf(f.model) : "")
             : i === 1 ? "Firmware: " + (f.firmware !== "" ? "v" + f.firmware : "")
             : i === 2 ? "Camera: " + f.camera : "Lens: " + f.lens
    }

    function _enabled(label) {
        var r = _rules
        return label === "REFRESH" ? r.refresh : label === "IMPORT" ? r.importFile : label === "EXPORT" ? r.exportFile
             : label === "LOAD" ? r.load : label === "DELETE" ? r.remove : label === "NEW" ? r.create : r.overwrite
    }

    function press(label) {
        var e = _entry
        if (label === "REFRESH") {
            refresh()
        } else if (label === "IMPORT") {
            profileManager.localStorageLoadUrlProfile()
            importDialog.folder = layoutInfor._firmware_folder !== "" ? layoutInfor._firmware_folder : importDialog.shortcuts.home
            importDialog.open()
        } else if (label === "EXPORT") {
            exportDialog.open()
        } else if (label === "LOAD") {
            profileLoadDialog.show_load(e)
        } else if (label === "DELETE") {
            profileDeleteDialog.show_delete("Del Profile", "Do you want to delete [" + profileManager.displayName(e.name) + "] ?", e)
        } else if (label === "NEW") {
            profileSaveDialog.show_dialog("PROFILE", "SAVE NEW PROFILE")
        } else if (label === "OVERWRITE") {
            profileSaveOverwriteDialog.show_overwrite("PROFILE", "Do you want to overwrite [" + profileManager.displayName(e.name)
                                                      + "] with current params ?", e.name)
        }
    }
}
