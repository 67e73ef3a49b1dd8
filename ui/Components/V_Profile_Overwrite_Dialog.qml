import QtQuick 2.15

// Overwrite confirmation for an upload or a download.
V_Profile_Question_Dialog {
    objectName: "profileOverwriteDialog"
    _button_prefix: "profileOverwrite"
}
