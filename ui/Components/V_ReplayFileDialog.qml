import QtQuick 2.15
import QtQuick.Dialogs 1.3

// Chooses a session recording (.tlog) to replay; opens in the recordings folder.
FileDialog {
    signal chosen(url file)
    title: "Replay a session recording"
    nameFilters: ["Session recordings (*.tlog)", "All files (*)"]
    folder: typeof sessionRecorder !== "undefined" && !!sessionRecorder && sessionRecorder.folder !== ""
            ? "file://" + sessionRecorder.folder : shortcuts.home
    selectExisting: true
    onAccepted: chosen(fileUrl)
}
