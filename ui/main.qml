import QtQuick 2.15
import QtQuick.Window 2.15
import Ostra 1.0
import Ostra.Windows 1.0
import "Helper"
import "Helper/Layout.js" as Layout
import "Components"
import "Screen/General"
import "Screen/Conv"

Window {
    id: mainWindow
    objectName: "mainWindow"
    // No frames while another window (the charts window) covers this one.
    CoveredWindowGate {
        objectName: "mainWindowGate"
        window: mainWindow
    }

    property bool is_flashing: true
    property bool is_show_main: false
    property bool isWritingFirmware: false
    property string _app_version: app_version
    property int gimbalModel: Gimbal.modelCode
    // Dialogs currently open, and a connection attempt of the connection page:
    // either keeps the dashboard disabled.
    property int _open_dialogs: 0
    property bool _connect_busy: false
    property bool _closing: false
    // Set by the application once the window has shown its first frame.
    property bool firstFrameDrawn: false
    // The search or the device screen found a gimbal: the device screen offers CONNECT.
    property bool deviceFound: false
    // The separate charts window is asked for.
    property bool chartsWindowShown: false
    // A recording plays on the screens instead of a gimbal.
    readonly property bool _replaying: typeof sessionReplay !== "undefined" && !!sessionReplay && sessionReplay.active

    width: Qt.platform.os === "windows" ? 1280 : 1000
    height: Qt.platform.os === "windows" ? 960 : 750
    minimumWidth: 720
    minimumHeight: 540
    visible: true
    title: "OstraDesktop  v" + _app_version
    flags: is_flashing ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    color: is_flashing ? "transparent" : layoutInfor._background

    V_LayoutInfor {
        id: layoutInfor
        _window_width: mainWindow.width
        _window_height: mainWindow.height
    }
    V_TimeLapseState { id: timeLapseState }
    V_Input_Helper { id: inputHelper }
    V_Speed_Control { id: _speed_control }
    V_Conv_UI { id: usr_conv_ui }
    V_Conv_Helper { id: usr_conv_helper }

    // The dashboard, the device screen and the shared dialogs, at once: for a
    // caller that needs them before they were made in the background.
    function scene() {
        // Never made again once the close has let it go.
        if (_closing)
            return null
        sceneLoader.asynchronous = false
        sceneLoader.active = true
        return sceneLoader.item
    }

    function dialogOpened() { _open_dialogs += 1 }
    function dialogClosed() { _open_dialogs = Math.max(0, _open_dialogs - 1) }

    // Leaves the start-up screens behind: the dashboard takes the window.
    function showMain() {
        is_show_main = true
    }

    onIs_flashingChanged: {
        if (!is_flashing)
            height = height + 1
    }

    onGimbalModelChanged: usr_conv_ui.switch_background_logo(gimbalModel)

    Component.onCompleted: {
        var p = Layout.placement(Screen.desktopAvailableHeight, width, height,
                                 Screen.virtualX, Screen.virtualY, Screen.desktopAvailableWidth)
        x = p.x
        y = p.y
        profileManager.loadProfileList()
        // A replay from the command line: straight to the dashboard, no search.
        if (_replaying) {
            scene()
            is_flashing = false
            showMain()
            return
        }
        gimbalSession.requestHeartbeatStream()
    }
    onFirstFrameDrawnChanged: if (firstFrameDrawn && !_closing) sceneLoader.active = true

    onClosing: function (close) {
        if (_closing) {
            close.accepted = true
            return
        }
        close.accepted = false
        _closing = true
        layoutInfor.commitEdit()
        gimbalSession.stopStatusStreamRequest()
        if (typeof deferredQuit !== "undefined") {
            deferredQuit.quitWhenSent()
        } else {
            leave()
            quitTimer.start()
        }
    }
    // The window goes, and the screens are taken down while the frames
    // above are paced out; what their own ends queue (a tuning ended, an
    // edit kept) goes out before the quit too.
    function leave() {
        visible = false
        sceneLoader.active = false
        startupLoader.active = false
    }
    Connections {
        target: typeof deferredQuit !== "undefined" ? deferredQuit : null
        function onLeaving() { mainWindow.leave() }
    }
    // Only where the application's own wall-clock quit is absent.
    Timer {
        id: quitTimer
        interval: 300
        onTriggered: Qt.quit()
    }

    Loader {
        id: startupLoader
        active: !mainWindow.is_show_main && !mainWindow._replaying
        visible: mainWindow.is_flashing
        width: mainWindow.width * 0.6
        height: mainWindow.height / 2
        anchors.centerIn: parent
        z: 2
        sourceComponent: Screen_Startup {
            objectName: "screenStartup"
            onSearching_done: function (status) {
                mainWindow.is_flashing = false
                var scene = mainWindow.scene()
                if (status && scene)
                    scene.showFoundModel()
            }
        }
    }


    // Everything but the splash is made after the first frame, a slice
    // between frames, so the window shows at once; a replay starts on the
    // dashboard and makes it at once (see scene()).
    Loader {
        id: sceneLoader
        objectName: "sceneLoader"
        anchors.fill: parent
        z: 3
        active: false
        asynchronous: true
        source: "Screen/General/Screen_Main.qml"
    }
}
