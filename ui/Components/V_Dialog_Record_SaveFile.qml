import QtQuick 2.15
import "../Helper/RecordText.js" as RT

// Asks for the name a recording is saved under.
V_Dialog_Base {
    id: root
    objectName: "recordSaveDialog"
    _title: "RECORD"
    _height: layoutInfor._dialog_input_height
    _width: layoutInfor._dialog_input_width
    signal save(string name)

    onOpened: { nameField.text = ""; nameField.forceActiveFocus() }
    function _save() {
        if (!RT.nameAccepted(nameField.text))
            return
        root.save(nameField.text)
        root.close()
    }

    Column {
        anchors.fill: parent
        spacing: layoutInfor._height_unit_lv1 * 0.3
        V_DialogText { width: parent.width; height: layoutInfor._height_unit_lv1; text: "TYPE THE FILENAME" }
        V_Textfield {
            id: nameField
            objectName: "recordNameField"
            width: parent.width
            height: layoutInfor._height_unit_lv1
            _placeholderText: "Type your file name here"
            // "/" would leave the folder and "---" is the list's separator: neither is kept.
            onTextEdited: {
                var clean = text.split("/").join("").split("---").join("--")
                if (clean !== text)
                    text = clean
            }
            onAccepted: root._save()
        }
    }
    V_DialogButtons {
        namePrefix: "recordSave"
        labels: ["SAVE", "CANCEL"]
        disabledLabels: RT.nameAccepted(nameField.text) ? [] : ["SAVE"]
        onChosen: function (label) {
            if (label === "SAVE")
                root._save()
            else
                root.close()
        }
    }
}
