import QtQuick 2.15
import "../"

// The end of a time-lapse run: beeps once a second until OK.
V_Dialog_Base {
    id: root
    objectName: "timelapseFinishedDialog"
    _title: "TIMELAPSE"
    _height: layoutInfor._dialog_confirm_height
    _width: layoutInfor._dialog_confirm_width
    property int beeps: 0

    onOpened: { beeps = 0; beep(); beepTimer.start() }
    onClosed: beepTimer.stop()
    function beep() {
        beeps += 1
        if (!!gimbalSession)
            gimbalSession.play_beep()
    }
    Timer { id: beepTimer; interval: 1000; repeat: true; onTriggered: root.beep() }

    V_DialogText { objectName: "timelapseFinishedText"; anchors.fill: parent; anchors.bottomMargin: parent.height * 0.35; text: "Timelapse done !!!" }
    V_DialogButtons { namePrefix: "finished"; labels: ["OK"]; onChosen: root.close() }
}
