import QtQuick 2.15
import QtQuick.Controls 2.15

// Shown across the top of the window while a recording plays on the screens:
// which file, where in it, and the controls. Its colour sets it apart from
// every live screen, so a replay is never taken for a gimbal.
Rectangle {
    id: root
    objectName: "replayBar"
    readonly property bool _ready: typeof sessionReplay !== "undefined" && !!sessionReplay
    readonly property real _u: height
    readonly property color _accent: "#ffb300"
    visible: _ready && sessionReplay.active
    color: "#e6261a00"
    border.color: _accent
    border.width: 2

    // Eats the clicks that miss the controls: nothing under the bar reacts.
    MouseArea { anchors.fill: parent }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root._u * 0.3
        anchors.rightMargin: root._u * 0.3
        spacing: root._u * 0.25

        Text {
            objectName: "replayLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: "REPLAY"
            color: root._accent
            font.bold: true
            font.pixelSize: Math.max(8, root._u * 0.42)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(root._u * 3, row.width * 0.2)
            Text {
                objectName: "replayFile"
                width: parent.width
                elide: Text.ElideMiddle
                text: root.visible ? sessionReplay.fileName : ""
                color: layoutInfor._text_white
                font.pixelSize: Math.max(7, root._u * 0.3)
            }
            Text {
                objectName: "replayRecordedAt"
                width: parent.width
                elide: Text.ElideRight
                text: root.visible ? "recorded " + sessionReplay.recordedAt : ""
                color: layoutInfor._text_gray
                font.pixelSize: Math.max(7, root._u * 0.26)
            }
        }
        V_Button_Normal {
            objectName: "replayPlayPause"
            anchors.verticalCenter: parent.verticalCenter
            width: root._u * 1.9
            height: root._u * 0.65
            _header: root.visible && sessionReplay.playing ? "PAUSE" : "PLAY"
            _headerPixelSize: 0.45
            on_Click: sessionReplay.togglePlaying()
        }
        Slider {
            id: seekBar
            objectName: "replaySeek"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - timeText.width - speeds.width - closeButton.width - row.spacing * 3
            height: root._u * 0.6
            from: 0
            to: root.visible ? Math.max(1, sessionReplay.duration) : 1
            // Follows the replay except while the user drags it.
            value: root.visible && !pressed ? sessionReplay.position : value
            onMoved: sessionReplay.seek(value)
            background: Rectangle {
                x: seekBar.leftPadding
                y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
                width: seekBar.availableWidth
                height: Math.max(2, root._u * 0.08)
                // See layoutInfor.nearlyOpaque: no unpainted edge pixels.
                color: layoutInfor.nearlyOpaque(layoutInfor._status_color)
                Rectangle {
                    width: seekBar.visualPosition * parent.width
                    height: parent.height
                    color: layoutInfor.nearlyOpaque(root._accent)
                }
            }
            handle: Rectangle {
                x: seekBar.leftPadding + seekBar.visualPosition * (seekBar.availableWidth - width)
                y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
                width: root._u * 0.3
                height: width
                radius: width / 2
                color: seekBar.pressed ? layoutInfor._text_white : root._accent
            }
        }
        Text {
            id: timeText
            objectName: "replayTime"
            anchors.verticalCenter: parent.verticalCenter
            text: root.visible ? sessionReplay.positionText + " / " + sessionReplay.durationText : ""
            color: layoutInfor._text_white
            font.pixelSize: Math.max(7, root._u * 0.32)
        }
        Row {
            id: speeds
            anchors.verticalCenter: parent.verticalCenter
            spacing: root._u * 0.08
            Repeater {
                model: root._ready ? sessionReplay.speeds : []
                V_Button_Normal {
                    objectName: "replaySpeed" + modelData
                    width: root._u * 0.8
                    height: root._u * 0.55
                    _header: modelData + "x"
                    _headerPixelSize: 0.45
                    _is_include_frame: root.visible && sessionReplay.speed === modelData
                    _frame_color: root._accent
                    on_Click: sessionReplay.speed = modelData
                }
            }
        }
        V_Button_Normal {
            id: closeButton
            objectName: "replayClose"
            anchors.verticalCenter: parent.verticalCenter
            width: root._u * 1.9
            height: root._u * 0.65
            _header: "CLOSE"
            _headerPixelSize: 0.45
            on_Click: sessionReplay.close()
        }
    }
}
