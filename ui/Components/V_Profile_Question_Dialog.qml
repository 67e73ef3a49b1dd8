import QtQuick 2.15

// A question with "CANCEL" and "YES"; `action` runs on YES, then it closes.
V_Dialog_Base {
    id: root
    property var _action: null
    property string _button_prefix: "profileQuestion"
    property var _labels: ["CANCEL", "YES"]

    function show_dialog(title, content, action) {
        _title = title
        _content = content
        _action = action
        open()
    }

    readonly property real _gap: layoutInfor._height_unit_lv1 * 0.3
    // Tall enough for a long question (a list of names), never over the window.
    _height: Math.min(parent ? parent.height * 0.95 : Infinity,
                      Math.max(layoutInfor._dialog_confirm_height,
                               (question.contentHeight + _gap + buttons.height + titleHeight) / 0.84 + 2))

    V_DialogText {
        id: question
        anchors.top: parent.top
        anchors.bottom: buttons.top
        anchors.bottomMargin: root._gap
        width: parent.width
        text: root._content
    }
    V_DialogButtons {
        id: buttons
        namePrefix: root._button_prefix
        labels: root._labels
        onChosen: function (label) {
            var act = root._action
            root._action = null
            root.close()
            if (label === "YES" && act)
                act()
        }
    }
}
