import QtQuick 2.15
import QtQuick.Window 2.15
import Ostra.Windows 1.0

// The separate charts window, opened over the main window; closing it with
// the window's own button clears the request so that it can be opened again. Its content is made on
// the first opening and kept, so the chosen frequency stays for the run; it
// draws only while the window is shown.
Window {
    id: root
    objectName: "chartsWindow"
    title: "RealTime Charts"
    color: layoutInfor._background
    visible: false
    property bool _opened_once: false
    readonly property alias content: content
    // Drawing on, but no frames while the main window covers it.
    CoveredWindowGate {
        objectName: "chartsWindowGate"
        window: root
    }
    // Follows the request; closing with the window's own button clears it,
    // so the window can be asked for again.
    Connections {
        target: mainWindow
        function onChartsWindowShownChanged() {
            if (mainWindow.chartsWindowShown) {
                root._opened_once = true
                // Opens over the main window, in its place, as a full-screen view of it.
                root.x = mainWindow.x
                root.y = mainWindow.y
            }
            root.visible = mainWindow.chartsWindowShown
        }
    }
    onClosing: mainWindow.chartsWindowShown = false
    Loader {
        id: content
        objectName: "chartsContent"
        anchors.fill: parent
        active: root._opened_once
        source: "qrc:/Screen/General/Screen_RealTimeCharts.qml"
        onLoaded: item.drawing = Qt.binding(function () { return root.visible })
    }
}
