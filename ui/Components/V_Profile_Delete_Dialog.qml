import QtQuick 2.15

// Delete a cloud profile or one of the user's own local profiles.
V_Profile_Question_Dialog {
    objectName: "profileDeleteDialog"
    _button_prefix: "profileDelete"
    function show_delete(title, content, entry) {
        show_dialog(title, content, function () {
            if (entry.cloud === 1)
                cloudProfiles.removeFromCloud(entry.name)
            else if (!entry.isDefault)
                cloudProfiles.removeLocal(entry.name)
        })
    }
}
