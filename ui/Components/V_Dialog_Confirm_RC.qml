import QtQuick 2.15

// Asked before the remote-control input type changes; either answer then
// loads the requested page.
V_Dialog_Base {
    id: root
    property var _loader: null
    property string _page: ""
    property var _menu_item: null

    function _show(title, content, height, width, loader, page, menuItem) {
        _title = title; _content = content; _height = _scaled(height, true); _width = _scaled(width, false)
        _loader = loader; _page = page; _menu_item = menuItem
        open()
    }

    V_DialogText { anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: root._content }
    V_DialogButtons {
        labels: ["NO", "YES"]
        onChosen: function (label) {
            if (gimbalSession.isSystemConnected)
                gimbalSession.rc_type_change_set(label === "YES")
            if (root._loader)
                root._loader.source = root._page
            if (root._menu_item)
                root._menu_item.checked = true
            root.close()
        }
    }
}
