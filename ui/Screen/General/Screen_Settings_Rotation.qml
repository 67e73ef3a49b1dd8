import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/TuningRules.js" as Rules

// Travel limits: tilt up/down, roll, and pan on the model that has them.
Item {
    id: root
    objectName: "settingsRotation"
    readonly property real _vw: width * 0.16
    readonly property real _vh: height * 0.36
    readonly property real _hw: width * 0.2
    readonly property real _hh: height * 0.13

    Column {
        id: tilt
        spacing: root._hh * 0.2
        V_Section { text: "TILT" }
        Row {
            spacing: root.width * 0.02
            V_ParamEditor {
                objectName: "tiltUp"; width: root._vw; height: root._vh
                _header: "UP"; name: "TRAVEL_MIN_PIT"
            }
            V_ParamEditor {
                objectName: "tiltDown"; width: root._vw; height: root._vh
                _header: "DOWN"; name: "TRAVEL_MAX_PIT"
            }
        }
    }
    Column {
        anchors.left: tilt.right
        anchors.leftMargin: root.width * 0.06
        spacing: root._hh * 0.3
        V_Section { text: "ROLL" }
        Row {
            spacing: root.width * 0.02
            V_ParamEditor {
                objectName: "rollMin"; width: root._hw; height: root._hh; vertical: false
                _headerInclude: false; name: "TRAVEL_MIN_ROLL"
            }
            V_ParamEditor {
                objectName: "rollMax"; width: root._hw; height: root._hh; vertical: false
                _headerInclude: false; name: "TRAVEL_MAX_ROLL"
            }
        }
        V_Section { text: "PAN"; visible: panRow.visible }
        Row {
            id: panRow
            objectName: "panLimits"
            visible: Rules.panLimitsShown(Gimbal.modelCode)
            spacing: root.width * 0.02
            V_ParamEditor {
                objectName: "panMin"; width: root._hw; height: root._hh; vertical: false
                _headerInclude: false; name: "TRAVEL_MIN_PAN"
            }
            V_ParamEditor {
                objectName: "panMax"; width: root._hw; height: root._hh; vertical: false
                _headerInclude: false; name: "TRAVEL_MAX_PAN"
            }
        }
    }
}
