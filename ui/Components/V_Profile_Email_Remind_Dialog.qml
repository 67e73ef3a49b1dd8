import QtQuick 2.15

// A message of the cloud view with one "OK".
V_Dialog_Base {
    id: root
    objectName: "profileRemindDialog"
    _title: "Email Remind"
    function show_message(content, title) {
        _title = title !== undefined ? title : "Email Remind"
        _content = content
        open()
    }
    V_DialogText { objectName: "profileRemindText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.3; text: root._content }
    V_DialogButtons { namePrefix: "profileRemind"; labels: ["OK"]; onChosen: root.close() }
}
