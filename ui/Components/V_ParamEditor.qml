import QtQuick 2.15
import Ostra 1.0

// The value editor of every tuning screen, bound to one parameter of the
// gimbal by name. It shows what the gimbal holds (or "---" while that is
// unknown, read only), takes typed text as the catalogue allows it and writes
// it on Enter, Tab, focus loss and before any navigation away; Escape puts the
// gimbal's value back. While a write is on its way the target is shown with a
// busy light; a refused or failed write shows the gimbal's value and why.
// `vertical` puts the header above the value, otherwise on its left.
Item {
    id: root
    property string name: ""
    readonly property var param: name !== "" ? Gimbal.param(name) : null
    property bool vertical: true
    property string _header: ""
    property bool _headerInclude: true
    // Shown only, never written (motor offsets).
    property bool readOnly: false
    // Written only while unlocked (offsets behind a pass phrase).
    property bool locked: false
    property bool _is_center: false
    property real _text_size: vertical ? 0.35 : 0.6
    // A row of editors passes one header size (its smallest headerFitSize)
    // so that short headers are not drawn larger than their neighbours.
    property real _header_pixel_size: 0
    // The largest header size at which this header fits the editor.
    readonly property real headerFitSize: Math.max(6, Math.min(_ownHeaderSize,
                                                                headerMetrics.advanceWidth > 0
                                                                ? 100 * header.width / headerMetrics.advanceWidth
                                                                : _ownHeaderSize))
    readonly property real _ownHeaderSize: vertical
                                           ? Math.max(6, Math.min(height * _text_size * 0.8, width / Math.max(4, _header.length * 0.62)))
                                           : Math.max(6, height * _text_size * 0.75)
    // Box widths per value font size: the widest value that must fit.
    property real _value_em: 3.6
    // Share of the width the value box takes.
    property real _box_fraction: vertical ? 0.7 : (_headerInclude ? 0.3 : 0.8)

    readonly property bool known: param !== null && param.known
    readonly property bool editable: param !== null && param.editable && !readOnly && !locked
    readonly property bool busy: param !== null && param.writing
    readonly property bool refused: param !== null && (param.state === GimbalParameter.Refused
                                                       || param.state === GimbalParameter.Failed)
    readonly property string message: refused ? param.reason : ""
    readonly property alias text: field.text
    // For labels beside the editor that should match its header.
    readonly property alias headerPixelSize: header.font.pixelSize
    readonly property bool edited: _edited

    property bool _edited: false
    property string _typed: ""
    property bool _holding: false
    property int _hold_direction: 0
    // The value the arrows stepped to, until it is written.
    property var _stepped: undefined

    implicitHeight: vertical ? layoutInfor._height_unit_lv1 * 2 : layoutInfor._height_unit_lv1
    implicitWidth: vertical ? layoutInfor._width_unit_lv1 * 3 : layoutInfor._width_unit_lv1 * 6

    function shownText() {
        // `param` itself: `known` may not have followed a new name yet.
        if (!param || !param.known)
            return "---"
        if (_stepped !== undefined)
            return param.format(_stepped)
        if (param.writing && param.target !== undefined)
            return param.format(param.target)
        return param.format(param.value)
    }

    function refresh() {
        if (_edited)
            return
        field.text = shownText()
        _typed = field.text
    }

    // Writes the typed value; true when a write went out.
    function commit() {
        if (!_edited)
            return false
        _edited = false
        var v = param ? param.parseTyped(_typed) : undefined
        var sent = false
        if (v !== undefined && editable && !(param.value === v && !param.writing))
            sent = param.write(v)
        refresh()
        return sent
    }

    // Escape: the gimbal's value again, nothing written.
    function revert() {
        _edited = false
        refresh()
    }

    function _writeStepped() {
        if (_stepped === undefined)
            return
        var v = _stepped
        _stepped = undefined
        if (editable)
            param.write(v)
        refresh()
    }

    function _step(direction) {
        if (!editable)
            return
        var from = _stepped !== undefined ? _stepped : (_edited ? param.parseTyped(_typed) : param.value)
        if (from === undefined)
            from = param.value
        _edited = false
        _stepped = param.stepped(from, direction)
        field.text = param.format(_stepped)
        _typed = field.text
    }

    onParamChanged: refresh()
    Component.onCompleted: refresh()
    // A page that goes away (another tab, another main screen) keeps the edit.
    Component.onDestruction: {
        commit()
        if (layoutInfor.input_item_selected === root)
            layoutInfor.input_item_selected = null
    }
    onEditableChanged: {
        if (!editable) {
            _stepped = undefined
            _holding = false
            holdTimer.stop()
            revert()
        }
    }

    Connections {
        target: root.param
        function onValueChanged() { if (!root._holding) root.refresh() }
        function onStateChanged() { if (!root._holding) root.refresh() }
    }

    Text {
        id: header
        visible: root._headerInclude
        x: root.vertical ? (root.width - width) / 2 : 0
        y: root.vertical ? 0 : (root.height - height) / 2
        // Vertical headers keep a gap to the editor beside them.
        width: root.vertical ? root.width * 0.86 : (root._headerInclude ? root.width * 0.55 : 0)
        height: root.vertical ? (root._headerInclude ? root.height * 0.4 : 0) : implicitHeight
        text: root._header
        color: layoutInfor._text_white
        // Fits the width too: tall, narrow editors keep their header whole.
        font.pixelSize: root._header_pixel_size > 0 ? root._header_pixel_size : root._ownHeaderSize
        // Wide letters still shrink to the editor's width rather than reach a neighbour.
        fontSizeMode: root.vertical ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 6
        horizontalAlignment: root.vertical ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: root.vertical ? Text.ElideNone : Text.ElideRight
    }

    TextMetrics {
        id: headerMetrics
        font.family: header.font.family
        font.pixelSize: 100
        text: root._header
    }

    Rectangle {
        id: box
        width: root.width * root._box_fraction
        height: root.vertical ? root.height - (root._headerInclude ? header.height : 0) : root.height * 0.8
        x: root.vertical || root._is_center ? (root.width - width) / 2
                                            : (root._headerInclude ? header.width : (root.width - width) / 2)
        y: root.vertical ? (root._headerInclude ? header.height : 0) : (root.height - height) / 2
        color: layoutInfor._combobox_color
        opacity: root.known ? 1 : 0.5
        border.color: root.refused ? layoutInfor._error_color
                    : field.activeFocus ? layoutInfor._control_color : layoutInfor._status_color
        border.width: root.refused ? 2 : 1

        TextInput {
            id: field
            objectName: "valueField"
            anchors.fill: parent
            anchors.margins: 2
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            color: !root.editable ? layoutInfor._status_color
                 : root.refused ? layoutInfor._error_color
                 : root.busy ? layoutInfor._text_cyan : layoutInfor._text_white
            font.pixelSize: root.vertical ? Math.max(6, Math.min(root.height * root._text_size, box.width / root._value_em))
                                          : Math.max(6, root.height * root._text_size)
            readOnly: !root.editable
            activeFocusOnTab: root.editable
            maximumLength: 10
            selectByMouse: true
            clip: true
            onTextEdited: {
                if (root.param && root.param.acceptsTyping(text)) {
                    root._typed = text
                    root._edited = true
                } else {
                    text = root._typed
                }
            }
            // A key that would make the text unacceptable is swallowed, so the
            // selection it would have replaced stays as it was.
            Keys.onPressed: function (event) {
                // Shortcuts (Ctrl+A and the like) are not typing.
                if (event.text.length !== 1 || event.text < " " || !root.param
                    || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
                    return
                var t = text.substring(0, selectionStart) + event.text + text.substring(selectionEnd)
                if (!root.param.acceptsTyping(t))
                    event.accepted = true
            }
            Keys.onReturnPressed: root.commit()
            Keys.onEnterPressed: root.commit()
            Keys.onEscapePressed: { root.revert(); focus = false }
            Keys.onTabPressed: root._leave(true)
            Keys.onBacktabPressed: root._leave(false)
            onActiveFocusChanged: {
                if (activeFocus) {
                    if (root.editable)
                        selectAll()
                    layoutInfor.input_item_selected = root
                } else {
                    root.commit()
                    if (layoutInfor.input_item_selected === root)
                        layoutInfor.input_item_selected = null
                }
            }
        }
    }

    function _leave(forward) {
        commit()
        var next = field.nextItemInFocusChain(forward)
        if (next && next !== field)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else
            field.focus = false
    }

    // Takes the focus away, writing what was typed (the page's click outside).
    function finishEdit() {
        commit()
        field.focus = false
    }

    V_Adjust_Button {
        id: arrows
        visible: root.editable && (field.activeFocus || root._holding)
        anchors.left: box.right
        anchors.leftMargin: 2
        anchors.verticalCenter: box.verticalCenter
        height: box.height
        width: height * (root.vertical ? 0.5 : 0.6)
        // A press writes at once; a hold steps every 50 ms and writes on release.
        onInc: { root._step(1); root._writeStepped() }
        onDec: { root._step(-1); root._writeStepped() }
        onInc_hold: { root._hold_direction = 1; root._holding = true; holdTimer.start() }
        onDec_hold: { root._hold_direction = -1; root._holding = true; holdTimer.start() }
        onRelease: {
            if (!root._holding)
                return
            holdTimer.stop()
            root._holding = false
            root._writeStepped()
        }
    }

    V_WriteIndicator {
        id: indicator
        running: root.busy
        x: root.vertical ? box.x - width - 2 : arrows.x + arrows.width + 2
        anchors.verticalCenter: box.verticalCenter
        height: box.height * (root.vertical ? 0.4 : 0.6)
        width: height
    }

    Text {
        id: reasonText
        objectName: "editorMessage"
        visible: root.message !== ""
        text: root.message
        anchors.top: box.bottom
        anchors.left: box.left
        width: Math.max(box.width, root.width)
        wrapMode: Text.WordWrap
        color: layoutInfor._error_color
        font.pixelSize: Math.max(6, box.height * (root.vertical ? 0.14 : 0.35))
    }

    Timer {
        id: holdTimer
        objectName: "holdTimer"
        interval: 50
        repeat: true
        onTriggered: root._step(root._hold_direction)
    }
}
