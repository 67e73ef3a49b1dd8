import QtQuick 2.15
import "../Helper/ProfileRules.js" as Rules

// New profile: name, camera and lens; the file name adds the gimbal's model
// code, UDID and firmware version.
V_Dialog_Base {
    id: root
    objectName: "profileSaveDialog"
    _height: layoutInfor._dialog_newprofile_height
    _width: layoutInfor._dialog_newprofile_width
    property string _header: "SAVE NEW PROFILE"
    readonly property bool _can_save: Rules.saveEnabled(nameField.text, cameraField.text, lensField.text)

    function show_dialog(title, header) {
        _title = title
        _header = header
        nameField.text = ""
        cameraField.text = ""
        lensField.text = ""
        _refusal = ""
        open()
        nameField.forceActiveFocus()
    }

    // Why a save would write nothing (a value not read yet); shown, and SAVE waits.
    property string _refusal: ""

    function fileName() {
        return profileManager.profileFileName(nameField.text, cameraField.text, lensField.text)
    }

    function _save() {
        if (!_can_save)
            return
        if (!profileManager.addNewProfile(fileName()))
            return
        close()
    }

    Connections {
        target: profileManager
        function onProfileSaveRefused(reason) { if (root.isOpen) root._refusal = reason }
    }

    Column {
        id: form
        anchors.top: parent.top
        width: parent.width
        spacing: layoutInfor._height_unit_lv1 * 0.3
        readonly property real labelW: width * 0.25
        readonly property real fieldW: width * 0.7
        readonly property real rowH: layoutInfor._height_unit_lv1
        // Labels as large as the text typed beside them.
        readonly property real labelPx: Math.max(10, layoutInfor.dialog_font_size * 0.9)
        V_DialogText { width: parent.width; text: root._header; color: layoutInfor._text_cyan; font.pixelSize: form.labelPx }
        Row {
            spacing: form.width * 0.05
            V_DialogText { width: form.labelW; height: form.rowH; horizontalAlignment: Text.AlignRight; font.pixelSize: form.labelPx; text: "Name" }
            V_Profile_Textfield {
                id: nameField; objectName: "profileNameField"
                width: form.fieldW; height: form.rowH
                _placeholderText: "Type your profile name here"
                KeyNavigation.tab: cameraField
            }
        }
        Row {
            spacing: form.width * 0.05
            V_DialogText { width: form.labelW; height: form.rowH; horizontalAlignment: Text.AlignRight; font.pixelSize: form.labelPx; text: "Camera" }
            V_Profile_Textfield {
                id: cameraField; objectName: "profileCameraField"
                width: form.fieldW; height: form.rowH
                _placeholderText: "Type your camera here"
                KeyNavigation.tab: lensField
            }
        }
        Row {
            spacing: form.width * 0.05
            V_DialogText { width: form.labelW; height: form.rowH; horizontalAlignment: Text.AlignRight; font.pixelSize: form.labelPx; text: "Lens" }
            V_Profile_Textfield {
                id: lensField; objectName: "profileLensField"
                width: form.fieldW; height: form.rowH
                _placeholderText: "Type your lens here"
                KeyNavigation.tab: nameField
                on_Accept: root._save()
            }
        }
    }

    V_DialogText {
        objectName: "profileSaveRefusal"
        visible: root._refusal !== ""
        anchors.top: form.bottom
        anchors.topMargin: layoutInfor._height_unit_lv1 * 0.3
        width: parent.width
        color: "#ff8a80"
        font.pixelSize: Math.max(9, layoutInfor.dialog_font_size * 0.75)
        text: root._refusal
    }

    V_DialogButtons {
        namePrefix: "profileSave"
        labels: ["CANCEL", "SAVE"]
        disabledLabels: root._can_save ? [] : ["SAVE"]
        onChosen: function (label) { if (label === "SAVE") root._save(); else root.close() }
    }
}
