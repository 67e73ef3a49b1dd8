import QtQuick 2.15
import QtQuick.Controls 2.15

// Session recordings: on or off, how much the folder may hold, where it is.
Column {
    id: root
    objectName: "recordingPanel"
    property real _u: layoutInfor._height_unit_lv1
    readonly property bool _ready: typeof sessionRecorder !== "undefined" && !!sessionRecorder
                                   && typeof recordingSettings !== "undefined" && !!recordingSettings
    spacing: _u * 0.25
    visible: _ready

    Text {
        text: "SESSION RECORDINGS"
        color: layoutInfor._text_cyan
        font.pixelSize: Math.max(8, root._u * 0.42)
        font.bold: true
    }
    Row {
        spacing: root._u * 0.3
        V_Switch_On_Off {
            objectName: "recordingSwitch"
            height: root._u * 0.8
            width: root._u * 2
            _is_control_gimbal: true
            _status: root._ready && recordingSettings.enabled
            on_Usr_switch: recordingSettings.enabled = !recordingSettings.enabled
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: root.width - root._u * 2.3
            wrapMode: Text.WordWrap
            text: "Record every session (.tlog)"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, root._u * 0.36)
        }
    }
    Row {
        spacing: root._u * 0.3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Keep at most"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, root._u * 0.36)
        }
        P_Spinbox {
            objectName: "recordingCap"
            height: root._u * 0.8
            width: root._u * 3.6
            from: 1
            to: 100000
            stepSize: 50
            _value: root._ready ? recordingSettings.capMegabytes : 200
            on_ValueChanged: if (root._ready && _value !== recordingSettings.capMegabytes)
                                 recordingSettings.capMegabytes = _value
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "MB"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, root._u * 0.36)
        }
    }
    Text {
        objectName: "recordingFolder"
        width: root.width
        elide: Text.ElideMiddle
        text: root._ready ? "Folder: " + sessionRecorder.folder : ""
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(7, root._u * 0.3)
    }
    Text {
        objectName: "recordingNow"
        width: root.width
        elide: Text.ElideMiddle
        visible: root._ready && sessionRecorder.recording
        text: visible ? "Recording: " + sessionRecorder.currentFile.split("/").pop() : ""
        color: layoutInfor._text_white
        font.pixelSize: Math.max(7, root._u * 0.3)
    }
    Text {
        objectName: "recordingProblem"
        width: root.width
        wrapMode: Text.WordWrap
        visible: text !== ""
        text: root._ready ? sessionRecorder.problem : ""
        color: layoutInfor._error_color
        font.pixelSize: Math.max(7, root._u * 0.3)
    }
    V_Button_Normal {
        objectName: "openRecordingsButton"
        width: root.width * 0.7
        height: root._u * 0.8
        _header: "OPEN FOLDER"
        _headerPixelSize: 0.42
        on_Click: if (!sessionRecorder.openFolder())
                      openFailed.text = "The folder cannot be opened: " + sessionRecorder.folder
    }
    Text {
        id: openFailed
        objectName: "recordingOpenFailed"
        width: root.width
        wrapMode: Text.WordWrap
        visible: text !== ""
        color: layoutInfor._error_color
        font.pixelSize: Math.max(7, root._u * 0.3)
    }
}
