import QtQuick 2.15

// Overwrite a user profile with the gimbal's current values.
V_Profile_Question_Dialog {
    objectName: "profileSaveOverwriteDialog"
    _button_prefix: "profileSaveOverwrite"
    function show_overwrite(title, content, fileName) {
        show_dialog(title, content, function () {
            // A refusal (a value not read yet) is told, never a file of placeholders.
            if (!profileManager.addNewProfile(fileName))
                profileRemindDialog.show_message("Profile not saved:\n" + profileManager.saveBlocker(), "PROFILE")
        })
    }
}
