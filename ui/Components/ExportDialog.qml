import QtQuick 2.15

// Exports the settings table and a profile into the desktop folder; the
// completion notice reports whether both were written.
V_Dialog_Base {
    id: root
    objectName: "exportDialog"
    _title: "EXPORT"
    _content: "The current setting will be exported to Korvel Profile on your Desktop. Please click Export to finish"
    property bool _csv_written: false
    signal finished(bool written)

    function exportName() {
        return profileManager.exportFileName()
    }

    function _export() {
        if (!gimbalSession.isSystemConnected)
            return
        _csv_written = exportSetting.createFile()
        profileManager.addNewProfileDesktop(exportName())
    }

    Connections {
        target: profileManager
        function onSignalCreateFileDesktop(written) {
            if (!root.isOpen)
                return
            root.close()
            exportDoneDialog.show_result(written && root._csv_written, root._csv_written ? "" : exportSetting.lastError())
            root.finished(written && root._csv_written)
        }
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    V_DialogButtons {
        namePrefix: "export"
        labels: ["CANCEL", "EXPORT"]
        onChosen: function (label) { if (label === "EXPORT") root._export(); else root.close() }
    }
}
