import QtQuick 2.15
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
            V_Display_Vertical {
                objectName: "tiltUp"; width: root._vw; height: root._vh
                _header: "UP"; _index: 38; _valueInt: _data.at(38); _limit_min: _data.editorLimits(_index, -180, 180).min; _limit_max: _data.editorLimits(_index, -180, 180).max
            }
            V_Display_Vertical {
                objectName: "tiltDown"; width: root._vw; height: root._vh
                _header: "DOWN"; _index: 39; _valueInt: _data.at(39); _limit_min: _data.editorLimits(_index, -180, 180).min; _limit_max: _data.editorLimits(_index, -180, 180).max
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
            V_Display_Horizontal {
                objectName: "rollMin"; width: root._hw; height: root._hh
                _headerInclude: false; _index: 40; _valueInt: _data.at(40); _limit_min: _data.editorLimits(_index, -90, 0).min; _limit_max: _data.editorLimits(_index, -90, 0).max
            }
            V_Display_Horizontal {
                objectName: "rollMax"; width: root._hw; height: root._hh
                _headerInclude: false; _index: 41; _valueInt: _data.at(41); _limit_min: _data.editorLimits(_index, 0, 90).min; _limit_max: _data.editorLimits(_index, 0, 90).max
            }
        }
        V_Section { text: "PAN"; visible: panRow.visible }
        Row {
            id: panRow
            objectName: "panLimits"
            visible: Rules.panLimitsShown(_data.at(140))
            spacing: root.width * 0.02
            V_Display_Horizontal {
                objectName: "panMin"; width: root._hw; height: root._hh
                _headerInclude: false; _index: 198; _valueInt: _data.at(198); _limit_min: _data.editorLimits(_index, -160, -90).min; _limit_max: _data.editorLimits(_index, -160, -90).max
            }
            V_Display_Horizontal {
                objectName: "panMax"; width: root._hw; height: root._hh
                _headerInclude: false; _index: 199; _valueInt: _data.at(199); _limit_min: _data.editorLimits(_index, 90, 190).min; _limit_max: _data.editorLimits(_index, 90, 190).max
            }
        }
    }
}
