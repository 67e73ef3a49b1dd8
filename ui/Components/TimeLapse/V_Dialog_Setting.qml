import QtQuick 2.15
import "../"
import "../../Helper/TimeLapseMath.js" as TL

// The time-lapse settings: clip length, clip rate and interval are edited;
// the run's duration and the number of photos follow from them. Values must
// be above 0 (a run of no length would divide by zero, or end at once) and
// at most 1000; a refused value keeps the old one and the reason is shown.
V_Dialog_Base {
    id: root
    objectName: "timelapseSettingsDialog"
    _title: "  TIMELAPSE SETTINGS"
    _height: layoutInfor._dialog_input_height * 1.9
    _width: layoutInfor._dialog_input_width * 1.1
    property real clipLength: 20   // s
    property real clipFps: 1
    property real interval: 1      // s
    property string reason: ""
    readonly property real durationMs: TL.durationMs(interval, clipLength, clipFps)
    readonly property real photos: TL.totalPhotos(clipLength, clipFps)

    // Applies one field's text; false when it was refused.
    function apply(key, text) {
        var r = TL.checkSetting(text)
        reason = r.ok ? r.reason : r.reason
        if (!r.ok)
            return false
        root[key] = r.value
        return true
    }

    Column {
        anchors.fill: parent
        spacing: layoutInfor._height_unit_lv1 * 0.2
        Repeater {
            model: [{ t: "TARGET CLIP LENGTH", k: "clipLength", n: "settingClipLength", u: "s" },
                    { t: "TARGET CLIP FPS", k: "clipFps", n: "settingClipFps", u: "fps" },
                    { t: "TIMELAPSE INTERVAL", k: "interval", n: "settingInterval", u: "s" }]
            Row {
                spacing: layoutInfor._width_unit_lv1 * 0.3
                height: layoutInfor._height_unit_lv1
                Text {
                    width: layoutInfor._width_unit_lv1 * 5.5
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.t
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.8)
                }
                V_Textfield {
                    id: field
                    objectName: modelData.n
                    width: layoutInfor._width_unit_lv1 * 2.5
                    height: layoutInfor._height_unit_lv1
                    text: String(root[modelData.k])
                    property string _last: text
                    // Typing: only what may become a number from -9999 to 9999.
                    onTextEdited: {
                        if (TL.typingAccepted(text))
                            _last = text
                        else
                            text = _last
                    }
                    function commit() {
                        if (!root.apply(modelData.k, text))
                            text = String(root[modelData.k])
                        else
                            text = String(root[modelData.k])
                        _last = text
                    }
                    onAccepted: commit()
                    onActiveFocusChanged: if (!activeFocus) commit()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.u
                    color: layoutInfor._text_gray
                    font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.8)
                }
            }
        }
        Text {
            objectName: "settingDuration"
            text: "TIMELAPSE DURATION: " + (root.durationMs / 1000) + " s"
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.8)
        }
        Text {
            objectName: "settingPhotos"
            text: "TOTAL PHOTOS: " + root.photos
            color: layoutInfor._text_cyan
            font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.8)
        }
        Text {
            objectName: "settingReason"
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.reason
            color: layoutInfor._error_color
            font.pixelSize: Math.max(6, layoutInfor.dialog_font_size * 0.75)
        }
    }
    V_DialogButtons { namePrefix: "settings"; labels: ["OK"]; onChosen: root.close() }
}
