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

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    V_DialogButtons {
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
