import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../Components"
import "../../Helper/ProfileRules.js" as Rules

// The cloud view: log in, sign up or reset the password, then the cloud
// profiles and the local ones with upload, download, delete and sync.
Item {
    id: root
    objectName: "screenProfilesCloud"
    property var _cloud_files: []
    property var _local_files: []
    property var _entries: []
    property int _selected: -1
    property bool _pending: false
    property string _request: ""
    property alias pendingTimer: pendingTimer
    readonly property bool _logged_in: _data._cloud_login
    readonly property var _entry: _selected >= 0 && _selected < _entries.length ? _entries[_selected] : null
    readonly property var _transfer: Rules.transfer(_entry, _cloud_files, _local_files)
    readonly property var _fields: _entry ? Rules.details(_entry.name) : ({ camera: "", lens: "", model: "", firmware: "" })
    readonly property real _row_h: Math.max(16, layoutInfor._height_unit_lv1 * 0.75)
    readonly property real _font: Math.max(9, layoutInfor._height_unit_lv1 * 0.42)
    readonly property string _support: typeof serviceConfig !== "undefined" ? serviceConfig.supportEmail : ""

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
    // The reason of the last failed request, told with the failure it caused.
    property string _failure: ""
    function outcome(ok, success, failure) {
        flash(ok ? success : (_failure !== "" ? failure + ": " + _failure : failure + "..."))
        _failure = ""
    }
    function _send(kind) {
        _request = kind
        _pending = true
        pendingTimer.restart()
    }
    function _answered() {
        _pending = false
        pendingTimer.stop()
    }

    Component.onCompleted: {
        _local_files = cloud_profile.get_all_files_in_upload_folder()
        if (_logged_in)
            _cloud_files = cloud_profile.get_all_cloud_profiles()
        rebuild()
    }

    Timer {
        id: pendingTimer
        interval: 10000
        onTriggered: {
            root._pending = false
            profileRemindDialog.show_message("Server connecting failed.\nPlease check the Internet connection")
        }
    }

    Connections {
        target: cloud_profile
        function onLoginDone(ok) {
            root._answered()
            if (ok)
                _data._cloud_login = true
            else
                root.flash(root._request === "signup" ? "Sign up failed..." : "Login failed...")
        }
        function onRegisterDone(ok) {
            root._answered()
            if (ok)
                profileRemindDialog.show_message(root._request === "reset" ? "Please check email\n to reset your password!"
                                                                          : "Please check email\n to activate your account!")
            else
                root.flash("Sign up failed...")
        }
        function onReset_email_fail_server() {
            root._answered()
            profileRemindDialog.show_message("Server error.\n Please contact Korvel at " + root._support)
        }
        function onReset_email_fail_not_exist_account() {
            root._answered()
            profileRemindDialog.show_message("Your account is not registered yet.\n Please sign up!")
        }
        function onRequestFailed(reason) { root._failure = reason }
        function onUploadDone(ok) { root._answered(); root.outcome(ok, "Upload successful...", "Upload failed") }
        function onDownloadDone(ok) { root._answered(); root.outcome(ok, "Download successful...", "Download failed") }
        function onDeleteDone(ok) {
            root._answered()
            root.outcome(ok, "Delete successful...", "Delete failed")
            if (ok) {
                root._cloud_files = cloud_profile.get_all_cloud_profiles()
                root.rebuild()
            }
        }
        function onSyncDone(ok) { root._answered(); root.outcome(ok, "Sync successful...", "Sync failed") }
        function onFileListChanged(list) { root._cloud_files = list; root.rebuild() }
        function onLocal_profiles(list) { root._local_files = list; root.rebuild() }
    }

    // Results and refusals: fade in, hold, fade out.
    Text {
        id: errorLine
        objectName: "cloudStatusLine"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        height: root._row_h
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
            text: cloud_profile ? cloud_profile.get_email() : ""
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
                on_Click: { root._send("reset"); cloud_profile.userResetPWD(emailField.text) }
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
                on_Click: { root._send("signup"); cloud_profile.userRegister(passwordField.text, emailField.text) }
            }
            V_Button_Normal {
                id: loginButton
                objectName: "cloudLoginButton"
                width: loginPanel.width * 0.4; height: loginPanel.fieldH
                _header: "LOG IN"; _headerPixelSize: 0.4
                enabled: loginPanel._filled && !root._pending
                on_Click: {
                    if (!enabled)
                        return
                    root._send("login")
                    cloud_profile.userLogIn(emailField.text, passwordField.text)
                }
            }
        }
    }

    // Lists and transfers.
    Item {
        objectName: "cloudListPanel"
        visible: root._logged_in
        anchors.fill: parent
        anchors.bottomMargin: root._row_h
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
                        text: Rules.displayName(modelData.name)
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
                    text: index === 0 ? "Model: " + (root._entry ? "H" + root._fields.model : "")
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
                    model: ["cloudTransferButton", "cloudDeleteButton", "cloudSyncButton"]
                    V_Button_Normal {
                        objectName: modelData
                        width: parent.width
                        height: root._row_h * 1.15
                        _header: index === 0 ? root._transfer.label : index === 1 ? "DELETE" : "SYNC profiles"
                        _headerPixelSize: 0.42
                        enabled: !root._pending && (index === 0 ? root._transfer.enabled : index === 1 ? root._entry !== null : true)
                        on_Click: if (enabled) root.press(modelData)
                    }
                }
            }
        }
    }

    function press(what) {
        var e = _entry
        if (what === "cloudSyncButton") {
            _send("sync")
            cloud_profile.userDownloadAllFile()
        } else if (what === "cloudDeleteButton") {
            profileDeleteDialog.show_delete("Del Profile", "Do you want to DELETE " + Rules.displayName(e.name) + " ?",
                                            e)
        } else if (e.cloud === 1) {
            if (_transfer.overwrite)
                profileOverwriteDialog.show_dialog("OVERWRITE LOCAL PROFILE",
                    "This profile exsited on this device. \nDo you still want to overwrite it?",
                    function () { root._send("download"); cloud_profile.userDownloadFile(e.name) })
            else {
                _send("download")
                cloud_profile.userDownloadFile(e.name)
            }
        } else {
            if (_transfer.overwrite)
                profileOverwriteDialog.show_dialog("OVERWRITE CLOUD PROFILE",
                    "This profile exsited on cloud. \nDo you still want to overwrite it?",
                    function () { root._send("upload"); cloud_profile.userUploadFile_Overwrite(e.name) })
            else {
                _send("upload")
                cloud_profile.userUploadFile(e.name)
            }
        }
    }
}
