import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../Components"
import "../../Helper/ProfileRules.js" as Rules

// The cloud view: log in, sign up or reset the password, then the cloud
// profiles and the local ones with upload, download, delete and sync.
Item {
    id: root
    objectName: "screenProfilesCloud"
    // The flow (requests, waits, outcomes, the logged-in state for the run)
    // is cloudProfiles; this view shows it.
    readonly property var _cloud_files: cloudProfiles.cloudFiles
    readonly property var _local_files: cloudProfiles.localFiles
    property var _entries: []
    property int _selected: -1
    readonly property bool _pending: cloudProfiles.busy
    readonly property bool _logged_in: cloudProfiles.loggedIn
    readonly property var _entry: _selected >= 0 && _selected < _entries.length ? _entries[_selected] : null
    readonly property var _transfer: Rules.transfer(_entry, _cloud_files, _local_files)
    readonly property var _fields: _entry ? profileManager.nameFields(_entry.name) : ({ camera: "", lens: "", model: "", firmware: "" })
    readonly property real _row_h: Math.max(16, layoutInfor._height_unit_lv1 * 0.75)
    readonly property real _font: Math.max(9, layoutInfor._height_unit_lv1 * 0.42)

    function rebuild() {
        var keep = _entry
        _entries = Rules.buildCloudList(_cloud_files, _local_files)
        _selected = -1
        if (keep) {
            for (var i = 0; i < _entries.length; ++i) {
                if (_entries[i].name === keep.name && _entries[i].cloud === keep.cloud)
                    _selected = i
            }
        }
    }
    function flash(text) {
        errorLine.text = text
        flashAnimation.restart()
    }
    on_Cloud_filesChanged: rebuild()
    on_Local_filesChanged: rebuild()

    Component.onCompleted: {
        cloudProfiles.refresh()
        rebuild()
    }

    Connections {
        target: cloudProfiles
        function onFlashed(text) { root.flash(text) }
        // A refusal of the form is no news once the login went through.
        function onLoggedInChanged() {
            flashAnimation.stop()
            errorLine.opacity = 0
        }
        function onRemind(text) { profileRemindDialog.show_message(text) }
    }

    // Results and refusals: fade in, hold, fade out.
    Text {
        id: errorLine
        objectName: "cloudStatusLine"
        // Right under the form while logging in, under the list afterwards
        // (clear of the buttons beside it).
        y: root._logged_in ? parent.height - height : loginPanel.y + loginPanel.height + root._row_h * 0.3
        x: root._logged_in ? 0 : loginPanel.x
        width: root._logged_in ? parent.width * 0.58 : loginPanel.width
        horizontalAlignment: Text.AlignHCenter
        height: root._row_h * 1.6
        opacity: 0
        color: layoutInfor._text_cyan
        font.pixelSize: root._font
        // A failure's reason may be long: it wraps and shrinks to the line.
        wrapMode: Text.WordWrap
        fontSizeMode: Text.Fit
        minimumPixelSize: 7
        verticalAlignment: Text.AlignVCenter
        SequentialAnimation {
            id: flashAnimation
            NumberAnimation { target: errorLine; property: "opacity"; from: 0; to: 1; duration: 500 }
            PauseAnimation { duration: 1000 }
            NumberAnimation { target: errorLine; property: "opacity"; from: 1; to: 0; duration: 500 }
        }
    }

    // Login panel.
    Column {
        id: loginPanel
        objectName: "cloudLoginPanel"
        visible: !root._logged_in
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.05
        width: Math.min(parent.width * 0.8, layoutInfor._width_unit_lv1 * 11)
        spacing: root._row_h * 0.35
        readonly property real fieldH: root._row_h * 1.2
        readonly property bool _filled: emailField.text !== "" && passwordField.text !== ""
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "CLOUD PROFILES"
            color: layoutInfor._text_cyan
            font.bold: true
            font.pixelSize: root._font
        }
        V_Textfield {
            id: emailField
            objectName: "cloudEmailField"
            visible: !root._pending
            width: parent.width
            height: loginPanel.fieldH
            _placeholderText: "Enter email here..."
            text: cloudProfiles.email
            KeyNavigation.tab: passwordField
        }
        Item {
            visible: !root._pending
            width: parent.width
            height: loginPanel.fieldH
            V_Textfield {
                id: passwordField
                objectName: "cloudPasswordField"
                anchors.fill: parent
                rightPadding: resetButton.width + 6
                echoMode: TextInput.Password
                _placeholderText: "Enter pwd here..."
                KeyNavigation.tab: emailField
                on_Accept: loginButton._click()
            }
            // Password reset, inside the password box.
            V_Button_Normal {
                id: resetButton
                objectName: "cloudResetButton"
                anchors.right: parent.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                height: parent.height - 6
                width: height * 2.2
                _header: "RESET"
                _headerPixelSize: 0.45
                _is_include_frame: false
                enabled: emailField.text !== "" && !root._pending
                on_Click: cloudProfiles.resetPassword(emailField.text)
            }
        }
        BusyIndicator {
            objectName: "cloudBusy"
            running: root._pending
            visible: running
            anchors.horizontalCenter: parent.horizontalCenter
            height: loginPanel.fieldH * 2
            width: height
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: parent.width * 0.08
            V_Button_Normal {
                objectName: "cloudSignUpButton"
                width: loginPanel.width * 0.4; height: loginPanel.fieldH
                _header: "SIGN UP"; _headerPixelSize: 0.4
                enabled: loginPanel._filled && !root._pending
                on_Click: cloudProfiles.signUp(emailField.text, passwordField.text)
            }
            V_Button_Normal {
                id: loginButton
                objectName: "cloudLoginButton"
                width: loginPanel.width * 0.4; height: loginPanel.fieldH
                _header: "LOG IN"; _headerPixelSize: 0.4
                enabled: loginPanel._filled && !root._pending
                on_Click: {
                    if (enabled)
                        cloudProfiles.logIn(emailField.text, passwordField.text)
                }
            }
        }
    }

    // Lists and transfers.
    Item {
        objectName: "cloudListPanel"
        visible: root._logged_in
        anchors.fill: parent
        anchors.bottomMargin: root._row_h * 1.6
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
                Text { anchors.verticalCenter: parent.verticalCenter; text: "ALL PROFILES"; color: layoutInfor._text_cyan; font.bold: true; font.pixelSize: root._font }
                Text { objectName: "cloudProfileCount"; anchors.verticalCenter: parent.verticalCenter; text: String(root._entries.length); color: layoutInfor._text_white; font.pixelSize: root._font }
            }
            ListView {
                id: list
                objectName: "cloudProfileList"
                anchors.top: listHead.bottom
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                x: 2
                width: parent.width - 4
                clip: true
                model: root._entries
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    objectName: "cloudEntry_" + index
                    readonly property string entryName: modelData.name
                    readonly property int entryCloud: modelData.cloud
                    width: list.width
                    height: root._row_h
                    color: index === root._selected ? layoutInfor._profile_row_color
                         : index % 2 ? layoutInfor._profile_row_alt_color : "transparent"
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: parent.width * 0.03
                        width: parent.width * 0.7
                        text: profileManager.displayName(modelData.name)
                        elide: Text.ElideRight
                        color: layoutInfor._text_white
                        font.pixelSize: root._font
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: parent.width * 0.03
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.cloud === 1 ? "CLOUD" : "LOCAL"
                        color: modelData.cloud === 1 ? layoutInfor._text_cyan : layoutInfor._text_gray
                        font.pixelSize: root._font * 0.8
                    }
                    MouseArea { anchors.fill: parent; onClicked: root._selected = index }
                }
            }
        }
        Column {
            x: listPanel.width + parent.width * 0.03
            width: parent.width - x
            spacing: root._row_h * 0.12
            Repeater {
                model: 4
                Text {
                    width: parent.width
                    objectName: ["cloudModel", "cloudFirmware", "cloudCamera", "cloudLens"][index]
                    // The model named as the local view names it.
                    text: index === 0 ? "Model: " + (root._entry ? profileManager.modelNameOf(root._fields.model) : "")
                        : index === 1 ? "Firmware: " + (root._fields.firmware !== "" ? "v" + root._fields.firmware : "")
                        : index === 2 ? "Camera: " + root._fields.camera : "Lens: " + root._fields.lens
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere; maximumLineCount: 2
                    elide: Text.ElideRight; color: layoutInfor._text_white; font.pixelSize: root._font
                }
            }
            Item { width: 1; height: root._row_h * 0.2 }
            Column {
                width: parent.width
                spacing: root._row_h * 0.3
                Repeater {
                    model: ["cloudTransferButton", "cloudDeleteButton", "cloudSyncButton", "cloudRefreshButton",
                            "cloudLogOutButton"]
                    V_Button_Normal {
                        objectName: modelData
                        width: parent.width
                        height: root._row_h * 1.15
                        _header: [root._transfer.label, "DELETE", "SYNC profiles", "REFRESH", "LOG OUT"][index]
                        _headerPixelSize: 0.42
                        enabled: index === 4 || (!root._pending && (index === 0 ? root._transfer.enabled
                                                                 : index === 1 ? root._entry !== null : true))
                        on_Click: if (enabled) root.press(modelData)
                    }
                }
            }
        }
    }

    function press(what) {
        var e = _entry
        if (what === "cloudRefreshButton") {
            cloudProfiles.refresh()
        } else if (what === "cloudLogOutButton") {
            _selected = -1
            cloudProfiles.logOut()
        } else if (what === "cloudSyncButton") {
            // A sync replaces local profiles only when the user says so.
            var both = cloudProfiles.syncConflicts()
            if (both.length === 0)
                cloudProfiles.sync(false)
            else
                profileOverwriteDialog.show_dialog("OVERWRITE LOCAL PROFILES",
                    "The cloud holds " + both.length + (both.length === 1 ? " profile" : " profiles")
                    + " of the same name as this device:\n" + Rules.shortList(both, 3)
                    + "\nDo you want to replace them with the cloud's?",
                    function () { cloudProfiles.sync(true) })
        } else if (what === "cloudDeleteButton") {
            profileDeleteDialog.show_delete("Del Profile", "Do you want to DELETE " + profileManager.displayName(e.name) + " ?",
                                            e)
        } else if (e.cloud === 1) {
            if (_transfer.overwrite)
                profileOverwriteDialog.show_dialog("OVERWRITE LOCAL PROFILE",
                    "This profile existed on this device. \nDo you still want to overwrite it?",
                    function () { cloudProfiles.download(e.name) })
            else
                cloudProfiles.download(e.name)
        } else {
            if (_transfer.overwrite)
                profileOverwriteDialog.show_dialog("OVERWRITE CLOUD PROFILE",
                    "This profile existed on cloud. \nDo you still want to overwrite it?",
                    function () { cloudProfiles.upload(e.name, true) })
            else
                cloudProfiles.upload(e.name, false)
        }
    }
}
