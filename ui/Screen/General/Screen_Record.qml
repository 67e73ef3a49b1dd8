import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/RecordText.js" as RT

// Replay page: record the gimbal's attitude every 20 ms while the user moves
// it, play it back as set-points (degrees), keep recordings as files.
Item {
    id: root
    property string _refusal: ""
    readonly property bool _connected: !!gimbalSession && gimbalSession.isSystemConnected === true
    property var samples: []
    property int total: 0
    property int position: 0
    property int ticks: 0
    property int tenths: 0
    property bool recording: false
    property bool playing: false
    property var _backup: []
    property int selected: -1
    property string tab: "RECORD"

    function _showSamples(list) {
        samples = list
        total = list.length
        position = 0
        sampleModel.clear()
        sampleView.currentIndex = -1
        for (var i = 0; i < list.length; ++i)
            sampleModel.append({ line: RT.sampleLine(list[i]) })
    }
    function resetClocks() { ticks = 0; tenths = 0 }
    function clearSamples() { resetClocks(); _showSamples([]) }

    function chooseTab(name) {
        if (tab === name)
            return
        tab = name
        if (name === "RECORD")
            inputHelper.restore_rc_mode()
        else
            inputHelper.change_to_timelapse_mode()
    }

    function startRecording() {
        if (!_connected || recording)
            return
        _showSamples([])
        resetClocks()
        recording = true
        sampler.start()
        clock.start()
    }
    function sample() {
        // No attitude yet (or any more): nothing to record.
        if (!_connected || !Gimbal.attitude.known)
            return
        ticks += 1
        var a = Gimbal.attitude
        var s = { index: ticks, time: RT.timeText(ticks), tilt: a.tilt, roll: a.roll, pan: a.pan }
        samples.push(s)
        total = samples.length
        sampleModel.append({ line: RT.sampleLine(s) })
        sampleView.positionViewAtEnd()
    }
    function stop() {
        if (recording) {
            sampler.stop()
            clock.stop()
            recording = false
            var at = _playlistIndex("")
            if (at < 0) {
                playlist.insert(0, { name: "", label: "CURRENT RECORD STREAM", current: true })
            } else if (at > 0) {
                playlist.move(at, 0, 1)
            }
            selected = 0
            _backup = samples.slice()
        } else if (playing) {
            player.stop()
            clock.stop()
            playing = false
        }
    }
    function play() {
        if (!_connected || samples.length === 0 || recording)
            return
        resetClocks()
        position = 0
        _follow(0)
        gimbalSession.setMotorsOn(true)
        playing = true
        player.start()
        clock.start()
    }
    function playTick() {
        if (position >= samples.length - 1) {
            player.stop()
            clock.stop()
            playing = false
            return
        }
        var s = samples[position]
        if (_connected)
            gimbalSession.send_control_command(Math.round(s.tilt), Math.round(s.pan), Math.round(s.roll))
        position += 1
        _follow(position)
    }
    // The list shows the sample being played.
    function _follow(i) {
        sampleView.currentIndex = i
        sampleView.positionViewAtIndex(i, ListView.Contain)
    }
    function firstPosition() {
        if (!_connected)
            return
        gimbalSession.setMotorsOn(true)
        if (samples.length > 0)
            _speed_control.go_to(samples[0].tilt, samples[0].pan)
        else
            gimbalSession.send_control_command(0, 0, 0)
    }
    function save(name) {
        if (!_connected || samples.length === 0)
            return
        motionRecords.save_playback_XML(name, RT.recordingList(samples))
    }

    function buttonEnabled(name) {
        var idle = !recording && !playing
        switch (name) {
        case "RECORD": return _connected && idle
        case "STOP": return recording || playing
        case "CLEAR": return idle
        case "PLAY": return _connected && total > 0 && idle
        case "FIRST POSITION": return _connected && idle
        case "SAVE": return _connected && total > 0 && idle
        }
        return false
    }

    function _playlistIndex(name) {
        for (var i = 0; i < playlist.count; ++i)
            if (playlist.get(i).name === name)
                return i
        return -1
    }
    function rebuildPlaylist(files) {
        var hasCurrent = _playlistIndex("") >= 0
        playlist.clear()
        if (hasCurrent)
            playlist.append({ name: "", label: "CURRENT RECORD STREAM", current: true })
        for (var i = 0; i < files.length; ++i)
            playlist.append({ name: RT.fileLabel(files[i]), label: RT.fileLabel(files[i]), current: false })
        selected = -1
    }
    function choose(i) {
        if (recording || playing)
            return
        if (selected === i) {
            selected = -1
            _showSamples([])
            return
        }
        selected = i
        var e = playlist.get(i)
        if (e.current)
            _showSamples(_backup.slice())
        else
            motionRecords.load_playback_XML(e.name)
    }
    function removeEntry(i) {
        var e = playlist.get(i)
        if (e.current) {
            playlist.remove(i)
            _backup = []
            if (selected === i) { selected = -1; _showSamples([]) }
        } else {
            motionRecords.remove_playback_XML(e.name)
        }
    }

    Component.onCompleted: rebuildPlaylist(motionRecords.get_playback_filelist())

    Connections {
        target: motionRecords
        function onPlayback_filelist_loaded(files) { root.rebuildPlaylist(files) }
        function onPlayback_data_changed(values) {
            root._refusal = ""
            root._showSamples(RT.samplesFromLoaded(values))
        }
        // The samples shown stay as they were; the user is told why.
        function onPlayback_refused(reason) { root._refusal = "Recording not loaded: " + reason }
    }

    Timer { id: sampler; interval: RT.sampleMs; repeat: true; onTriggered: root.sample() }
    Timer { id: player; interval: RT.sampleMs; repeat: true; onTriggered: root.playTick() }
    Timer { id: clock; interval: 100; repeat: true; onTriggered: root.tenths += 1 }

    ListModel { id: sampleModel }
    ListModel { id: playlist }

    Text {
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "REPLAY"
        color: layoutInfor._text_cyan
        font.bold: true
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
    }

    V_Button_Normal {
        objectName: "toTimelapse"
        anchors.right: parent.right
        anchors.rightMargin: parent.width * 0.02
        width: parent.width * 0.2
        height: parent.height * 0.07
        _header: "TIMELAPSE >"
        _headerPixelSize: 0.4
        enabled: !root.recording && !root.playing
        on_Click: mainDashboard.toScreen(layoutInfor._page_timelapse)
    }

    Row {
        id: tabs
        y: parent.height * 0.09
        x: parent.width * 0.02
        height: parent.height * 0.08
        Repeater {
            model: ["RECORD", "PLAYBACK"]
            V_TabSwitch {
                objectName: "recordTab_" + modelData
                width: root.width * 0.18
                height: tabs.height
                _header: modelData
                active: root.tab === modelData
                enabled: !root.recording && !root.playing
                on_Click: root.chooseTab(modelData)
            }
        }
    }
    Text {
        objectName: "recordClock"
        anchors.right: listFrame.right
        anchors.verticalCenter: tabs.verticalCenter
        text: RT.clockText(root.tenths)
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, tabs.height * 0.5)
    }

    Rectangle {
        id: listFrame
        x: parent.width * 0.02
        y: parent.height * 0.19
        width: parent.width * 0.6
        height: parent.height * 0.52
        color: "transparent"
        border.color: layoutInfor._frame_color
        ListView {
            id: sampleView
            objectName: "sampleList"
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            model: sampleModel
            currentIndex: -1
            highlightFollowsCurrentItem: true
            highlightMoveDuration: 0
            highlight: Rectangle { color: Qt.rgba(0, 1, 1, 0.25); visible: root.playing || root.position > 0 }
            delegate: Text {
                width: sampleView.width
                text: line
                color: layoutInfor._text_white
                font.pixelSize: Math.max(6, listFrame.height * 0.05)
            }
        }
        // Over the list's foot, on a plate of its own so it stays readable.
        Rectangle {
            visible: root._refusal !== ""
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 2
            height: refusalText.implicitHeight + 8
            // See layoutInfor.nearlyOpaque: no unpainted edge pixels.
            color: layoutInfor.nearlyOpaque("#2a1010")
            border.color: "#ff6e6e"
            Text {
                id: refusalText
                objectName: "recordRefusal"
                visible: root._refusal !== ""
                anchors.fill: parent
                anchors.margins: 4
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: root._refusal
                color: "#ff8a8a"
                font.pixelSize: Math.max(7, listFrame.height * 0.055)
            }
        }
    }
    Column {
        anchors.top: listFrame.bottom
        anchors.topMargin: parent.height * 0.01
        x: listFrame.x
        spacing: 2
        Repeater {
            model: [{ n: "recordTotalLength", t: RT.lengthText(root.total) },
                    { n: "recordTotalPoints", t: RT.pointsText(root.total) },
                    { n: "recordCurrentPoints", t: RT.currentText(root.position, root.total) }]
            Text {
                objectName: modelData.n
                text: modelData.t
                color: layoutInfor._text_gray
                font.pixelSize: Math.max(6, root.height * 0.035)
            }
        }
    }

    Rectangle {
        id: listPanel
        anchors.left: listFrame.right
        anchors.leftMargin: parent.width * 0.02
        anchors.right: parent.right
        anchors.rightMargin: parent.width * 0.02
        y: tabs.y
        height: listFrame.y + listFrame.height - tabs.y
        color: "transparent"
        border.color: layoutInfor._frame_color
        Text {
            id: playlistTitle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            text: "PLAYLIST"
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(6, listPanel.height * 0.06)
        }
        ListView {
            objectName: "playlist"
            anchors.top: playlistTitle.bottom
            anchors.bottom: refreshButton.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 4
            clip: true
            model: playlist
            delegate: Item {
                width: ListView.view.width
                height: listPanel.height * 0.09
                Rectangle {
                    anchors.fill: parent
                    color: index === root.selected ? layoutInfor._active_hovered_color : "transparent"
                }
                Text {
                    objectName: "playlistItem_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    width: parent.width - removeButton.width - 8
                    elide: Text.ElideRight
                    text: label
                    color: current ? layoutInfor._text_cyan : layoutInfor._text_white
                    font.pixelSize: Math.max(6, parent.height * 0.5)
                    MouseArea { anchors.fill: parent; onClicked: root.choose(index) }
                }
                V_Button_Normal {
                    id: removeButton
                    objectName: "playlistRemove_" + index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height * 0.8
                    width: height
                    _header: "X"
                    _headerPixelSize: 0.5
                    enabled: !root.recording && !root.playing
                    on_Click: root.removeEntry(index)
                }
            }
        }
        V_Button_Normal {
            id: refreshButton
            objectName: "playlistRefresh"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.6
            height: listPanel.height * 0.1
            _header: "REFRESH"
            _headerPixelSize: 0.45
            on_Click: root.clearSamples()
        }
    }

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height * 0.09
        spacing: parent.width * 0.012
        Repeater {
            model: [{ t: "RECORD", n: "recordButton" }, { t: "STOP", n: "recordStopButton" },
                    { t: "CLEAR", n: "recordClearButton" }, { t: "PLAY", n: "recordPlayButton" },
                    { t: "FIRST POSITION", n: "recordFirstPositionButton" }, { t: "SAVE", n: "recordSaveButton" }]
            V_Button_Normal {
                objectName: modelData.n
                height: parent.height
                width: root.width * (modelData.t === "FIRST POSITION" ? 0.2 : 0.14)
                _header: modelData.t
                _headerPixelSize: 0.38
                enabled: root.buttonEnabled(modelData.t)
                opacity: enabled ? 1 : 0.4
                on_Click: {
                    if (modelData.t === "RECORD") root.startRecording()
                    else if (modelData.t === "STOP") root.stop()
                    else if (modelData.t === "CLEAR") root.clearSamples()
                    else if (modelData.t === "PLAY") root.play()
                    else if (modelData.t === "FIRST POSITION") root.firstPosition()
                    else saveDialog.open()
                }
            }
        }
    }

    V_Dialog_Record_SaveFile {
        id: saveDialog
        parent: mainWindow.contentItem
        onSave: function (name) { root.save(name) }
    }
}
