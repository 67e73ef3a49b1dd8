import QtQuick 2.15
import QtQuick.Dialogs 1.3

// Where to save the changes of this session as text.
FileDialog {
    signal chosen(url file)
    objectName: "changesExportDialog"
    title: "Save the changes as text"
    selectExisting: false
    nameFilters: ["Text file (*.txt)"]
    folder: shortcuts.documents
    onAccepted: chosen(fileUrl)
}
