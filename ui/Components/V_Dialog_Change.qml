import QtQuick 2.15

// Information with one "OK"; the title selects what it reports.
V_Dialog_Base {
    id: root
    property string _action: ""
    state: ""
    states: [State { name: "ChangeBaudrate" }, State { name: "ChangeCompid" }, State { name: "ChangeMod" }]

    function show_dialog(title, content, height, width, action) {
        _title = title; _content = content; _asked_height = _scaled(height, true); _width = _scaled(width, false)
        _action = action === undefined ? "" : action
        // The state comes from the action; the title is what the user reads.
        var kinds = ["ChangeBaudrate", "ChangeCompid", "ChangeMod"]
        state = kinds.indexOf(_action) >= 0 ? _action : kinds.indexOf(title) >= 0 ? title : ""
        open()
    }

    property real _asked_height: layoutInfor._dialog_confirm_height
    readonly property real _gap: layoutInfor._height_unit_lv1 * 0.3
    // The height asked for, or more when the text needs it (small windows).
    _height: Math.min(parent ? parent.height * 0.95 : Infinity,
                      Math.max(_asked_height, (message.contentHeight + _gap + buttons.height + titleHeight) / 0.84 + 2))

    V_DialogText {
        id: message
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.bottomMargin: root._gap
        width: parent.width
        text: root._content
    }
    V_DialogButtons { id: buttons; labels: ["OK"]; onChosen: root.close() }
}
