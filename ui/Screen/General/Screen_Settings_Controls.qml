import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules

// CONTROLS: the remote-control input of the gimbal. Opening selects the
// screen of the gimbal's input type (the joystick's has no menu entry);
// choosing another entry asks first.
Item {
    id: root
    objectName: "settingsControls"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property var _entries: Rules.shownEntries()
    readonly property alias loader: controlsLoader
    readonly property real _menuH: height * 0.11
    readonly property var _radio: Gimbal.param("RADIO_TYPE")
    readonly property var _inputType: _radio.known ? _radio.part("inputType") : undefined
    property bool _unmatched: false
    // Nothing chosen yet: the screen follows the input type once it is known.
    property bool _chosen: false
    property bool _ready: false

    function itemFor(header) {
        for (var i = 0; i < menuRepeater.count; ++i)
            if (menuRepeater.itemAt(i)._header === header)
                return menuRepeater.itemAt(i)
        return null
    }

    function choose(header) {
        var e = Rules.entry(header)
        var item = itemFor(header)
        _unmatched = false
        _chosen = true
        if (Rules.needsQuestion(header, _inputType, _connected)) {
            usr_dialog_confirm_rc._show("CONTROLS", Rules.question(header), layoutInfor._dialog_confirm_height,
                                        layoutInfor._dialog_confirm_width, controlsLoader, e.page, item)
            return
        }
        if (_connected)
            gimbalSession.rc_type_change_set(true)
        controlsLoader.source = e.page
    }

    function showGimbalsInput() {
        if (!_ready || _chosen || _inputType === undefined)
            return
        _chosen = true
        var header = Rules.entryForType(_inputType)
        if (header === "") {
            _unmatched = true
            return
        }
        var item = itemFor(header)
        if (item)
            item.checked = true
        controlsLoader.source = Rules.entry(header).page
    }

    on_InputTypeChanged: showGimbalsInput()
    Component.onCompleted: {
        gimbalSession.rc_type_change_set(true)
        _ready = true
        showGimbalsInput()
    }

    // Only the RADIO_TYPE refresh: no default type is written from here.
    V_RcDefaultType { _entry: ""; visible: false }

    ButtonGroup { id: controlsGroup }
    Row {
        id: menu
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root.width * 0.01
        Repeater {
            id: menuRepeater
            model: root._entries
            V_MenuItem {
                objectName: "controlsMenu_" + modelData.header
                width: root.width * 0.15; height: root._menuH
                _header: modelData.header; _headerPixelSize: 0.32
                exclusiveGroup: controlsGroup; _useLoader: false
                on_Click: root.choose(modelData.header)
            }
        }
    }

    Text {
        objectName: "controlsUnmatched"
        visible: root._unmatched && controlsLoader.source.toString() === ""
        anchors.centerIn: parent
        width: parent.width * 0.8
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "The gimbal uses an input this page does not offer. Choose one to switch to it."
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(8, layoutInfor._height_unit_lv1 * 0.35)
    }

    Loader {
        id: controlsLoader
        objectName: "controlsLoader"
        anchors.top: menu.bottom
        anchors.topMargin: root._menuH * 0.3
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
