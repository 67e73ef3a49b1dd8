import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Components/TimeLapse"
import "../../Helper/TimeLapseMath.js" as TL

// Time-lapse page: draw a tilt and a pan curve over time; a run drives the
// gimbal along them in 100 ms steps for the duration the clip settings give.
Item {
    id: root
    readonly property bool _connected: !!gimbalSession && gimbalSession.isSystemConnected === true
    property bool running: false
    property bool preview: false
    property real duration: settings.durationMs
    property real time: 0
    property var tiltAngles: []
    property var panAngles: []
    // The pair the read-out shows; null when nothing is being shown (after STOP).
    property var readTilt: null
    property var readPan: null
    readonly property bool busy: _speed_control.running
    // Where the gimbal can go: points and runs stay inside its travel limits.
    readonly property var tiltRange: TL.travel(Gimbal.param("TRAVEL_MIN_PIT"), Gimbal.param("TRAVEL_MAX_PIT"), 90)
    readonly property var panRange: TL.travel(Gimbal.param("TRAVEL_MIN_YAW"), Gimbal.param("TRAVEL_MAX_YAW"), 180)
    onTiltRangeChanged: _clampStops()
    onPanRangeChanged: _clampStops()

    function _clampPoint(s) {
        var t = TL.tiltSpan(tiltRange, path.h), p = TL.panSpan(panRange, path.h)
        return { x: s.x, tilt: TL.clamp(s.tilt, t.top, t.bottom), pan: TL.clamp(s.pan, p.top, p.bottom), limit: s.limit }
    }
    function _clampStops() {
        if (path.stops.length === 0)
            return
        var stops = path.stops.map(_clampPoint)
        if (JSON.stringify(stops) !== JSON.stringify(path.stops))
            _setStops(stops)
    }

    function _stopsFromStore() {
        var kept = timeLapseState.stops
        var w = path.w, h = path.h
        var out = []
        if (kept && kept.length >= 2) {
            for (var i = 0; i < kept.length; ++i)
                out.push({ x: kept[i].fx * w, tilt: kept[i].ft * h, pan: kept[i].fp * h, limit: kept[i].limit })
        } else {
            out.push({ x: 0, tilt: h / 2, pan: h / 2, limit: true })
            out.push({ x: w, tilt: h / 2, pan: h / 2, limit: true })
        }
        return out.map(_clampPoint)
    }
    function _keep() {
        var w = path.w, h = path.h
        timeLapseState.stops = path.stops.map(function (s) {
            return { fx: s.x / w, ft: s.tilt / h, fp: s.pan / h, limit: s.limit }
        })
    }
    function _setStops(stops) {
        path.stops = stops
        _keep()
    }
    function _angles(stop) {
        return { tilt: TL.tiltFromY(stop.tilt, path.h), pan: TL.panFromY(stop.pan, path.h) }
    }
    function _send(tilt, pan) {
        if (_connected)
            gimbalSession.send_control_command(Math.round(tilt), Math.round(pan), 0)
    }

    function addAt(x) {
        if (running)
            return
        var stops = path.stops.slice()
        var t = TL.heightAt(path.tiltSamples, path.w, x)
        var p = TL.heightAt(path.panSamples, path.w, x)
        var at = 0
        while (at < stops.length && stops[at].x < x)
            ++at
        if (at < stops.length && stops[at].x === x)
            return
        if (at === 0 || at === stops.length)
            return // the limit nodes stay the ends
        stops.splice(at, 0, { x: x, tilt: t, pan: p, limit: false })
        _setStops(stops)
    }
    function press(stop) {
        path.checked = stop
        var a = _angles(path.stops[stop])
        readTilt = a.tilt
        readPan = a.pan
        if (_connected && !running)
            _speed_control.go_to(a.tilt, a.pan)
    }
    function move(stop, curve, x, y) {
        if (running)
            return
        var stops = path.stops.slice()
        var s = Object.assign({}, stops[stop])
        var span = curve === 1 ? TL.tiltSpan(tiltRange, path.h) : TL.panSpan(panRange, path.h)
        var yy = TL.clamp(y, span.top, span.bottom)
        if (curve === 1) s.tilt = yy; else s.pan = yy
        if (!s.limit) {
            var lo = stops[stop - 1].x + 1, hi = stops[stop + 1].x - 1
            s.x = Math.min(hi, Math.max(lo, x))
        }
        stops[stop] = s
        _setStops(stops)
        var a = _angles(s)
        readTilt = a.tilt
        readPan = a.pan
        // The press's smooth move would carry on to where the point was.
        _speed_control.stop()
        _send(a.tilt, a.pan)
    }
    function removeChecked() {
        var c = path.checked
        if (running || c < 0 || c >= path.stops.length || path.stops[c].limit)
            return
        var stops = path.stops.slice()
        stops.splice(c, 1)
        path.checked = -1
        _setStops(stops)
    }

    function start(asPreview) {
        if (running)
            return
        preview = asPreview
        duration = asPreview ? settings.clipLength * 1000 : settings.durationMs
        if (!(duration > TL.stepMs))
            return
        gimbalSession.setMotorsOn(true)
        var tr = tiltRange, pr = panRange
        tiltAngles = path.tiltSamples.map(function (y) { return TL.clamp(TL.tiltFromY(y, path.h), tr.min, tr.max) })
        panAngles = path.panSamples.map(function (y) { return TL.clamp(TL.panFromY(y, path.h), pr.min, pr.max) })
        time = 0
        running = true
        timeLapseState.running = true
        _step(0)
        runTimer.start()
    }
    function _step(t) {
        var i = TL.sampleIndex(t, duration, path.count)
        path.markerIndex = i
        path.timeX = TL.xFromTime(t, duration, path.w)
        readTilt = tiltAngles[i]
        readPan = panAngles[i]
        _send(readTilt, readPan)
    }
    function _tick() {
        var r = TL.nextTime(time, duration)
        time = r.time
        if (r.done) {
            _end()
            if (!preview)
                finished.open()
            return
        }
        _step(time)
    }
    function _end() {
        runTimer.stop()
        running = false
        timeLapseState.running = false
        time = 0
        path.timeX = 0
        path.markerIndex = -1
    }
    function goHome() {
        if (!_connected || path.tiltSamples.length === 0)
            return
        _speed_control.go_to(TL.tiltFromY(path.tiltSamples[0], path.h), TL.panFromY(path.panSamples[0], path.h))
    }
    function stopRun() {
        _end()
        // The run's last pair is no longer where the gimbal is going.
        readTilt = null
        readPan = null
        goHome()
    }

    Component.onCompleted: inputHelper.change_to_timelapse_mode()
    Component.onDestruction: if (running) timeLapseState.running = false

    Timer { id: runTimer; interval: TL.stepMs; repeat: true; onTriggered: root._tick() }
    Timer { id: layoutDelay; interval: 10; onTriggered: { path.stops = root._stopsFromStore() } }

    Text {
        objectName: "pageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "TIMELAPSE"
        color: layoutInfor._text_cyan
        font.bold: true
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.6)
    }

    V_Button_Normal {
        objectName: "toReplay"
        anchors.right: parent.right
        width: parent.width * 0.2
        height: parent.height * 0.07
        _header: "< REPLAY"
        _headerPixelSize: 0.4
        enabled: !root.running
        on_Click: mainDashboard.toScreen(layoutInfor._page_record)
    }

    Rectangle {
        id: panel
        y: parent.height * 0.1
        width: parent.width
        height: parent.height * 0.72
        color: "transparent"
        border.color: layoutInfor._frame_color
        V_TimelapsePath {
            id: path
            objectName: "timelapsePath"
            anchors.centerIn: parent
            width: parent.width * 0.9
            height: parent.height * 0.9
            running: root.running
            tiltRange: root.tiltRange
            panRange: root.panRange
            onWidthChanged: layoutDelay.restart()
            onHeightChanged: layoutDelay.restart()
            onAddRequested: function (x) { root.addAt(x) }
            onPointPressed: function (stop, curve) { root.press(stop) }
            onPointMoved: function (stop, curve, x, y) { root.move(stop, curve, x, y) }
        }
        BusyIndicator {
            objectName: "timelapseBusy"
            anchors.centerIn: parent
            running: root.busy
            visible: running
        }
    }

    Row {
        id: readouts
        anchors.top: panel.bottom
        anchors.topMargin: parent.height * 0.01
        x: panel.x
        spacing: parent.width * 0.04
        height: parent.height * 0.06
        Text {
            objectName: "timelapseReadout"
            anchors.verticalCenter: parent.verticalCenter
            text: TL.readoutText(root.readTilt, root.readPan)
            color: layoutInfor._text_white
            font.pixelSize: Math.max(6, parent.height * 0.6)
        }
        V_Time_Display {
            objectName: "timelapseDuration"
            height: parent.height
            width: root.width * 0.35
            _header: "DURATION"
            _ms: root.running ? root.duration : settings.durationMs
        }
    }

    V_Control_Menu {
        objectName: "timelapseControls"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height * 0.09
        running: root.running
        busy: root.busy
        canDelete: path.checked >= 0 && path.checked < path.stops.length && !path.stops[path.checked].limit
        enabled: !root.busy
        opacity: root.busy ? 0.5 : 1
        onPlay: root.start(false)
        onPreview: root.start(true)
        onStop: root.stopRun()
        onHome: root.goHome()
        onRemove: root.removeChecked()
        onSettings: if (!root.running) settings.open()
    }

    V_Dialog_Setting { id: settings; parent: mainWindow.contentItem }
    V_Dialog_Finished { id: finished; parent: mainWindow.contentItem }
}
