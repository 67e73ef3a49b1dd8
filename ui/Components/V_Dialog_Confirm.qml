import QtQuick 2.15

// Question with "NO" and "YES"; YES on a profile removal removes the profile.
V_Dialog_Base {
    id: root
    property string _type: ""
    property string _profile_name: ""
    signal answered(bool yes, string type)

    function _show(title, content, height, width) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _type = ""
        open()
    }
    function _show_imu(title, content, height, width, type) {
        _show(title, content, height, width)
        _type = type
    }
    function _show_profile(title, content, height, width, type, name) {
        _show(title, content, height, width)
        _type = type
        _profile_name = name
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    V_DialogButtons {
        labels: ["NO", "YES"]
        onChosen: function (label) {
            var yes = label === "YES"
            if (yes && root._type === "profile_remove")
                profileManager.removeProfile(root._profile_name)
            root.answered(yes, root._type)
            root.close()
        }
    }
}
