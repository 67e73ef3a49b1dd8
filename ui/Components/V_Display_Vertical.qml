import QtQuick 2.15
import Ostra 1.0
import "../Helper/ValueEditor.js" as Editor

// Value-bound editor with its header above the value, in whole units.
Item {
    id: root
    property int _index: 0
    property var _valueInt: -999
    property real _value_local: -999
    property real _limit_min: -65535
    property real _limit_max: 65535
    property bool _allowInput: true
    property bool _headerInclude: true
    property bool _inputInclude: true
    property string _header: ""
    property bool x10BeforeWrite: false
    property bool _alert: false
    property real _text_size: 0.35
    // Box widths per value font size: the widest value that must fit.
    property real _value_em: 3.6
    // Share of the width the value box takes.
    property real _box_fraction: 0.7
    property bool _holding: false
    property int _hold_direction: 0
    property string _accepted_text: ""
    // Typed since the field took the focus: a value shown with a fraction
    // (HOME in tenths) is not rounded and written back just by leaving it.
    property bool _edited: false
    readonly property string _pid: _index >= 0 && _index < _data._pID.length ? _data._pID[_index] : ""
    // Read-only, and looking it, while its gimbal or its value is unknown.
    readonly property var _param: _pid !== "" ? Gimbal.param(_pid) : null
    readonly property bool _editable: _pid === "" || (!!_param && _param.editable)
    enabled: _editable
    opacity: _editable ? 1 : 0.4
    readonly property alias busy: indicator.running
    readonly property alias text: field.text
    signal inputRequest()

    implicitHeight: layoutInfor._height_unit_lv1 * 2
    implicitWidth: layoutInfor._width_unit_lv1 * 3

    on_ValueIntChanged: _show(Number(_valueInt))
    Component.onCompleted: _show(Number(_valueInt))

    function _connected() { return messagesManager.isSystemConnected }

    function _show(v) {
        _value_local = isNaN(v) ? 0 : v
        field.text = Editor.formatValue(v, 2)
        _accepted_text = field.text
    }

    function _clampShow(v) {
        var c = Editor.clamp(Math.round(v), _limit_min, _limit_max)
        _value_local = c
        field.text = Editor.formatValue(c, 2)
        _accepted_text = field.text
        return c
    }

    function _write() {
        if (!_connected() || _pid === "")
            return false
        messagesManager.sendDataToBoard(_pid, Editor.verticalWireValue(_value_local, x10BeforeWrite))
        return true
    }

    function _readBack() {
        if (!_connected() || _pid === "")
            return
        if (Editor.readBackSingle(_data.at(134), _data.at(135)))
            messagesManager.requestParamByPID(_pid)
        else
            messagesManager.requestAllParams()
    }

    Text {
        id: header
        visible: root._headerInclude
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        height: root._headerInclude ? parent.height * 0.4 : 0
        text: root._header
        color: layoutInfor._text_white
        // Fits the width too: tall, narrow editors keep their header whole.
        font.pixelSize: Math.max(6, Math.min(root.height * root._text_size * 0.8, root.width / Math.max(4, text.length * 0.62)))
        verticalAlignment: Text.AlignVCenter
    }

    Rectangle {
        id: box
        visible: root._inputInclude
        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width * root._box_fraction
        height: parent.height - header.height
        color: layoutInfor._combobox_color
        border.color: field.activeFocus ? layoutInfor._control_color : layoutInfor._status_color
        border.width: 1
        TextInput {
            id: field
            objectName: "valueField"
            anchors.fill: parent
            anchors.margins: 2
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            color: root._alert ? layoutInfor._error_color : layoutInfor._text_white
            font.pixelSize: Math.max(6, Math.min(root.height * root._text_size, box.width / root._value_em))
            readOnly: !root._allowInput
            selectByMouse: true
            clip: true
            onTextEdited: {
                if (Editor.acceptsVerticalText(text, root._limit_min, root._limit_max)) {
                    root._accepted_text = text
                    root._edited = true
                } else
                    text = root._accepted_text
            }
            onAccepted: {
                var v = Number(text)
                root._clampShow(isNaN(v) ? root._value_local : v)
            }
            onActiveFocusChanged: {
                if (activeFocus && root._allowInput) {
                    root._edited = false
                    selectAll()
                    layoutInfor.input_item_selected = field
                    root.inputRequest()
                } else if (!activeFocus) {
                    if (!root._edited)
                        return
                    root._edited = false
                    var v = Number(text)
                    var c = root._clampShow(isNaN(v) ? root._value_local : v)
                    if (c !== Number(root._valueInt) && root._write())
                        root._readBack()
                }
            }
        }
    }

    V_Adjust_Button {
        id: arrows
        visible: root._allowInput && (field.activeFocus || root._holding)
        anchors.left: box.right
        anchors.leftMargin: 2
        anchors.verticalCenter: box.verticalCenter
        height: box.height
        width: height * 0.5
        onInc: { root._clampShow(root._value_local + 1); root._write() }
        onDec: { root._clampShow(root._value_local - 1); root._write() }
        onInc_hold: { root._hold_direction = 1; root._holding = true; holdTimer.start() }
        onDec_hold: { root._hold_direction = -1; root._holding = true; holdTimer.start() }
        onRelease: {
            if (!root._holding)
                return
            holdTimer.stop()
            root._holding = false
            root._write()
        }
    }

    V_WriteIndicator {
        id: indicator
        pid: root._pid
        anchors.right: box.left
        anchors.rightMargin: 2
        anchors.verticalCenter: box.verticalCenter
        height: box.height * 0.4
        width: height
    }

    Timer {
        id: holdTimer
        interval: 50
        repeat: true
        onTriggered: root._clampShow(root._value_local + root._hold_direction)
    }
}
