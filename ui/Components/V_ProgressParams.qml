import QtQuick 2.15
import "../Helper/ParamProgress.js" as Progress

// Covers the status bar while the parameters load: the share of values the
// session has received, and, when a read ended without every value, which
// ones are missing, with a way to read again or to put the notice away.
Rectangle {
    id: root
    property bool done: false
    property bool following: true
    property bool dismissed: false
    // Put away while a page owns the port (the upgrade page): no read can
    // finish there, and the status bar below must stay readable.
    property bool suspended: false
    readonly property bool _connected: !!gimbalSession && gimbalSession.isSystemConnected === true
    readonly property int _received: !!gimbalSession ? gimbalSession.paramsReceived : 0
    readonly property int _expected: !!gimbalSession ? gimbalSession.paramsExpected : 0
    readonly property bool failed: !!gimbalSession && gimbalSession.paramLoadFailed === true && !dismissed
    readonly property real progress: Progress.fraction(_received, _expected)
    signal retry()

    color: "black"
    visible: _connected && !suspended && (failed || !done)

    function restart() {
        done = false
        dismissed = false
    }

    // Reads the session's properties rather than the signal arguments: the
    // figures arrive one signal each, in either order.
    function _check() {
        if (following && Progress.isComplete(gimbalSession.paramsReceived, gimbalSession.paramsExpected))
            done = true
    }
    Connections {
        target: gimbalSession
        function onParamsReceivedChanged() { root._check() }
        function onParamsExpectedChanged() { root._check() }
        function onLoadingParamsProcessingChanged() {
            if (gimbalSession.loadingParamsProcessing)
                root.restart()
            else
                root.done = true
        }
        function onParamLoadFailedChanged() {
            if (gimbalSession.paramLoadFailed)
                root.dismissed = false
        }
    }

    Text {
        id: message
        objectName: "paramProgressText"
        anchors.left: parent.left
        anchors.leftMargin: parent.height * 0.5
        anchors.right: root.failed ? actions.left : parent.right
        anchors.rightMargin: parent.height * 0.5
        anchors.verticalCenter: parent.verticalCenter
        text: root.failed ? Progress.failureText(gimbalSession.missingParams, 3) : "Loading params..."
        color: root.failed ? layoutInfor._error_color : layoutInfor._text_white
        elide: Text.ElideRight
        font.pixelSize: Math.max(6, parent.height * 0.45)
    }
    Row {
        id: actions
        visible: root.failed
        anchors.right: parent.right
        anchors.rightMargin: parent.height * 0.3
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height * 0.8
        spacing: parent.height * 0.3
        V_Button_Normal {
            objectName: "paramRetryButton"
            height: parent.height
            width: height * 3.2
            _header: "RETRY"
            _headerPixelSize: 0.5
            on_Click: {
                root.restart()
                root.retry()
            }
        }
        V_Button_Normal {
            objectName: "paramDismissButton"
            height: parent.height
            width: height * 3.2
            _header: "CLOSE"
            _headerPixelSize: 0.5
            on_Click: root.dismissed = true
        }
    }
    Rectangle {
        objectName: "progressLine"
        visible: !root.failed
        anchors.bottom: parent.bottom
        height: Math.max(2, parent.height * 0.12)
        width: parent.width * root.progress
        color: "lime"
    }
}
