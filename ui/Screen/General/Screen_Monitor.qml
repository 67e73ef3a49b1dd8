import QtQuick 2.15
import "../../Components"

// The monitor page: a switch between the charts and the diagnostic values.
Item {
    id: root
    objectName: "screenMonitor"
    readonly property real _u: layoutInfor._height_unit_lv1
    property bool _charts: true

    function _show(charts) {
        _charts = charts
        subPage.source = charts ? layoutInfor._page_monitor_charts : layoutInfor._page_monitor_diagnostic
        subIn.restart()
    }
    Component.onCompleted: _show(true)

    Text {
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "MONITOR"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, root._u * 0.6)
        font.bold: true
    }

    V_Switch {
        id: pageSwitch
        objectName: "monitorSwitch"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root._u * 1.1
        height: root._u * 0.9
        width: layoutInfor._width_unit_lv1 * 8
        _leftContent: "CHARTS    "
        _rightContent: "DIAGNOSTIC"
        _status: root._charts
        _on_off: false
        on_Usr_switched: function (status) { root._show(status) }
    }

    Loader {
        id: subPage
        objectName: "monitorSubPage"
        y: root._u * 2.5
        width: parent.width
        height: root._u * 6
        NumberAnimation on scale { id: subIn; from: 0; to: 1; duration: 300; running: false }
    }
}
