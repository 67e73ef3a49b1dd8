import QtQuick 2.15
import QtQuick.Window 2.15

// The separate charts window; closing it with the window's own button
// clears the request so that it can be opened again.
Window {
    id: root
    objectName: "chartsWindow"
    title: "RealTime Charts"
    color: layoutInfor._background
    visible: false
    // Follows the request; closing with the window's own button clears it,
    // so the window can be asked for again.
    Connections {
        target: _data
        function on_ShowChartsFullScreenChanged() { root.visible = _data._showChartsFullScreen }
    }
    onClosing: _data._showChartsFullScreen = false
    Loader {
        anchors.fill: parent
        active: root.visible
        source: "qrc:/Screen/General/Screen_RealTimeCharts.qml"
    }
}
