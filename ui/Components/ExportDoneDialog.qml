import QtQuick 2.15

// Completion notice of the export, or what went wrong.
V_Dialog_Base {
    id: root
    objectName: "exportDoneDialog"
    _title: "Confirmation"
    _height: layoutInfor._dialog_calib_height
    _width: layoutInfor._dialog_calib_width
    property bool _written: false
    // `reason`: why the export failed, when it is known.
    function show_result(written, reason) {
        _written = written
        _content = written ? "COMPLETED\n\nPlease find the exported file in Desktop folder\nFolder KorvelProfile ... !"
                 : reason ? "EXPORT FAILED\n\n" + reason
                 : "EXPORT FAILED\n\nThe files could not be written to the Desktop folder.\nPlease check that it exists and can be written."
        open()
    }
    V_DialogText { objectName: "exportDoneText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.3; text: root._content }
    V_DialogButtons { namePrefix: "exportDone"; labels: ["OK"]; onChosen: root.close() }
}
