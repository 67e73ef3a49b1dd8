import QtQuick 2.15

// Information with one "OK"; the title selects what it reports.
V_Dialog_Base {
    id: root
    property string _action: ""
    state: ""
    states: [State { name: "ChangeBaudrate" }, State { name: "ChangeCompid" }, State { name: "ChangeMod" }]

    function show_dialog(title, content, height, width, action) {
        _title = title; _content = content; _height = height; _width = width
        _action = action === undefined ? "" : action
        // The state comes from the action; the title is what the user reads.
        var kinds = ["ChangeBaudrate", "ChangeCompid", "ChangeMod"]
        state = kinds.indexOf(_action) >= 0 ? _action : kinds.indexOf(title) >= 0 ? title : ""
        open()
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.3; text: root._content }
    V_DialogButtons { labels: ["OK"]; onChosen: root.close() }
}
