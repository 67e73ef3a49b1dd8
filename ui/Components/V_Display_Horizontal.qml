import QtQuick 2.15
import Ostra 1.0
import "../Helper/ValueEditor.js" as Editor

// Value-bound numeric editor with its header on the left. Writes the
// parameter of its slot scaled by 10^digits (minus one for channels).
Item {
    id: root
    property int _index: 0
    property var _valueInt: 0
    property real _value_local: 0
    property int _digits_after_point: 0
    property real _limit_min: -1000
    property real _limit_max: 1000
    property bool _allowInput: true
    property bool _headerInclude: true
    property bool _inputInclude: true
    property string _header: ""
    property bool _is_channel: false
    property bool _alert: false
    property bool _is_center: false
    property real _text_size: 0.6
    property bool _holding: false
    property int _hold_direction: 0
    readonly property string _pid: _index >= 0 && _index < _data._pID.length ? _data._pID[_index] : ""
    // Read-only, and looking it, while its gimbal or its value is unknown.
    readonly property var _param: _pid !== "" ? Gimbal.param(_pid) : null
    readonly property bool _editable: _pid === "" || (!!_param && _param.editable)
    enabled: _editable
    opacity: _editable ? 1 : 0.4
    readonly property alias busy: indicator.running
    readonly property alias text: field.text
    signal inputRequest()

    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: layoutInfor._width_unit_lv1 * 6

    on_ValueIntChanged: _show(Number(_valueInt))
    Component.onCompleted: _show(Number(_valueInt))

    function _connected() { return messagesManager.isSystemConnected }

    function _show(v) {
        _value_local = isNaN(v) ? 0 : v
        field.text = Editor.formatValue(v, _digits_after_point)
        _accepted_text = field.text
    }
    property string _accepted_text: ""

    function _write() {
        if (!_connected() || _pid === "" || !_editable)
            return
        messagesManager.sendDataToBoard(_pid, Editor.horizontalWireValue(_value_local, _digits_after_point, _is_channel))
    }

    function _readBack() {
        if (!_connected() || _pid === "")
            return
        if (Editor.readBackSingle(_data.at(134), _data.at(135)))
            messagesManager.requestParamByPID(_pid)
        else
            messagesManager.requestAllParams()
    }

    function _clampShow(v) {
        var c = Editor.clamp(Editor.roundTo(v, _digits_after_point), _limit_min, _limit_max)
        _value_local = c
        field.text = Editor.formatValue(c, _digits_after_point)
        _accepted_text = field.text
        return c
    }

    function _stepOnce(direction) {
        _clampShow(Editor.step(_value_local, _digits_after_point, direction, _limit_min, _limit_max))
    }

    function enter() {
        var v = Number(field.text)
        _clampShow(isNaN(v) ? _value_local : v)
        _write()
    }

    Text {
        id: header
        visible: root._headerInclude
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: root._headerInclude ? parent.width * 0.55 : 0
        text: root._header
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * root._text_size * 0.75)
        elide: Text.ElideRight
    }

    Rectangle {
        id: box
        visible: root._inputInclude
        anchors.left: root._is_center ? undefined : header.right
        anchors.horizontalCenter: root._is_center ? parent.horizontalCenter : undefined
        anchors.verticalCenter: parent.verticalCenter
        width: (root._headerInclude ? parent.width * 0.3 : parent.width * 0.8)
        height: parent.height * 0.8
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
            font.pixelSize: Math.max(6, root.height * root._text_size)
            readOnly: !root._allowInput
            maximumLength: 10
            selectByMouse: true
            clip: true
            onTextEdited: {
                if (Editor.acceptsHorizontalText(text))
                    root._accepted_text = text
                else
                    text = root._accepted_text
            }
            onAccepted: root.enter()
            onActiveFocusChanged: {
                if (activeFocus && root._allowInput) {
                    selectAll()
                    layoutInfor.input_item_selected = field
                    root.inputRequest()
                } else if (!activeFocus) {
                    var v = Number(text)
                    root._clampShow(isNaN(v) ? root._value_local : v)
                    root._readBack()
                }
            }
        }
    }

    V_Adjust_Button {
        id: arrows
        objectName: "arrows"
        visible: root._allowInput && (field.activeFocus || root._holding || arrowsAlwaysShown)
        property bool arrowsAlwaysShown: false
        anchors.left: box.right
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        height: box.height
        width: height * 0.6
        onInc: { root._stepOnce(1); root._write() }
        onDec: { root._stepOnce(-1); root._write() }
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
        anchors.left: arrows.right
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        height: box.height * 0.6
        width: height
    }

    Timer {
        id: holdTimer
        objectName: "holdTimer"
        interval: 50
        repeat: true
        onTriggered: root._stepOnce(root._hold_direction)
    }
}
