import QtQuick 2.15

// Overwrite a user profile with the gimbal's current values.
V_Profile_Question_Dialog {
    objectName: "profileSaveOverwriteDialog"
    _button_prefix: "profileSaveOverwrite"
    function show_overwrite(title, content, fileName) {
        show_dialog(title, content, function () {
            if (messagesManager.isSystemConnected)
                profileManager.addNewProfile(fileName)
        })
    }
}
