import QtQuick 2.15
import Ostra 1.0

// The way from every settings screen to the changes of this session: a
// button with their number, and the panel it opens above the window.
V_Button_Normal {
    id: root
    objectName: "changesEntry"
    readonly property int _count: Gimbal.changes.count
    _header: _count > 0 ? "CHANGES (" + _count + ")" : "CHANGES"
    _headerPixelSize: 0.4
    _frame_color: _count > 0 ? layoutInfor._control_color : layoutInfor._status_color
    on_Click: panel.open()

    V_Dialog_Changes {
        id: panel
        parent: mainWindow.contentItem
    }
}
