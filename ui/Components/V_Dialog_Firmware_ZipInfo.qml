import QtQuick 2.15
import QtQuick.Controls 2.15

// After a package was flashed: its release note, then, if the user agrees,
// its gimbal profile. The profile is written only once the gimbal's
// parameters have been read again (writes are dropped until then), and
// success is reported once the gimbal holds every pair.
V_Dialog_Base {
    id: root
    property string _step: ""
    property string _note: ""
    property string _profile_name: ""
    property string _profile_path: ""
    property string _text: ""
    property var _labels: []
    property bool _busy: false
    property bool _buttons_enabled: true
    property int _ready_wait_ms: 60000
    property int _load_wait_ms: 60000
    readonly property bool _params_ready: !!gimbalSession && gimbalSession.isSystemConnected && gimbalSession.paramsReadyToSet
                                          && !gimbalSession.loadingParamsProcessing

    function _show_zip(note, profileName, profilePath) {
        _note = note === undefined ? "" : note
        _profile_name = profileName === undefined ? "" : profileName
        _profile_path = profilePath === undefined ? "" : profilePath
        _height = _scaled(layoutInfor._dialog_infor_height, true)
        _width = _scaled(layoutInfor._dialog_infor_width * 1.3, false)
        _go("change_log")
        open()
    }

    function _go(step) {
        _step = step
        _busy = false
        _buttons_enabled = true
        switch (step) {
        case "change_log":
            _title = "CHANGE LOG!"
            _text = "Release Notes?\n\n" + _note
            _labels = ["NEXT"]
            break
        case "profile":
            _title = "GIMBAL PROFILE!"
            if (_profile_path === "") {
                _text = "This firmware package holds no gimbal profile."
                _labels = ["OK"]
            } else {
                _text = "Do you want to update the gimbal's new profile? \n\n WARNING: This process will change the settings of \r\n the existing gimbal! Are you sure you want to change? \n\n Select YES to update and CANCEL to exit"
                _labels = ["CANCEL", "YES"]
            }
            break
        case "waiting":
            _title = "WAITING LOAD PROFILE!"
            _text = "Waiting for the gimbal's parameters ..."
            _busy = true
            _buttons_enabled = false
            _labels = ["OK"]
            readyWatch.interval = _ready_wait_ms
            readyWatch.restart()
            _loadWhenReady()
            break
        case "loading":
            _title = "WAITING LOAD PROFILE!"
            _text = "Loading profile " + _profile_name + " ..."
            _busy = true
            _buttons_enabled = false
            loadWatch.interval = _load_wait_ms
            loadWatch.restart()
            profileManager.loadXML_URL(_profile_name, _profile_path)
            break
        case "loaded":
            _text = "Load profile success ... !"
            // Done either way: one button that leaves for the settings page.
            _labels = ["OK"]
            gimbalSession.requestAllParams_mav2()
            break
        case "load_failed":
            _labels = ["OK"]
            break
        }
    }

    function _loadWhenReady() {
        if (_step === "waiting" && _params_ready) {
            readyWatch.stop()
            _go("loading")
        }
    }

    function _failed(text) {
        readyWatch.stop()
        loadWatch.stop()
        _go("load_failed")
        _text = text
    }

    on_Params_readyChanged: _loadWhenReady()
    onClosed: { readyWatch.stop(); loadWatch.stop(); _busy = false; _step = "" }

    Timer {
        id: readyWatch
        onTriggered: if (root._step === "waiting") root._failed("Load profile failed ... !\nThe gimbal's parameters did not finish loading.")
    }
    Timer {
        id: loadWatch
        onTriggered: if (root._step === "loading") root._failed("Load profile failed ... !\nThe gimbal did not take the profile.")
    }
    Connections {
        target: profileManager
        function onProfileRefused(reason) {
            if (root._step === "loading")
                root._failed("Load profile failed ... !\n" + reason)
        }
    }
    Connections {
        target: gimbalSession
        function onLoadProfileUnconfirmed(names) {
            if (root._step === "loading")
                root._failed("Load profile failed ... !\nThe gimbal did not take: " + names.join(", "))
        }
        function onLoadProfileComplete() {
            if (root._step !== "loading")
                return
            loadWatch.stop()
            root._go("loaded")
        }
    }

    Flickable {
        id: area
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.3
        contentHeight: body.paintedHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }
        Text {
            id: body
            objectName: "zipInfoText"
            width: area.width
            text: root._text
            wrapMode: Text.WordWrap
            horizontalAlignment: root._step === "change_log" ? Text.AlignLeft : Text.AlignHCenter
            color: layoutInfor._text_white
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.7)
        }
    }
    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.13
        height: parent.height * 0.15
        width: height
        running: root._busy
        visible: running
    }
    V_DialogButtons {
        namePrefix: "zipInfo"
        labels: root._labels
        buttonsEnabled: root._buttons_enabled
        onChosen: function (label) {
            if (label === "NEXT") {
                root._go("profile")
            } else if (label === "YES") {
                root._go("waiting")
            } else {
                mainDashboard.setting_checked()
                root.close()
            }
        }
    }
}
