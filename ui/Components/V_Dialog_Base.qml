import QtQuick 2.15
import QtQuick.Window 2.15

// Frame shared by every dialog: a black backdrop over the whole window and a
// rounded panel that scales in and out in 300 ms. While open, the main
// dashboard (or the screen named in _blocks) is disabled.
Item {
    id: root
    property string _title: ""
    property string _content: ""
    property real _height: layoutInfor._dialog_confirm_height
    property real _width: layoutInfor._dialog_confirm_width
    property color _title_color: layoutInfor._text_cyan
    property bool _title_bold: false
    readonly property bool isOpen: _wanted
    property bool _wanted: false
    default property alias body: bodyArea.data
    readonly property alias panel: panel
    // For dialogs that size themselves to their text.
    readonly property alias titleHeight: titleText.height
    // The dialog blocks the dashboard unless a screen takes care of it.
    property bool _blocks_dashboard: true
    // A dialog may refuse to open while its subject does not allow it.
    property bool _can_open: true
    // Where the keyboard focus was before the dialog took it.
    property Item _focus_before: null

    signal opened()
    signal closed()

    // A size asked for in pixels of the window as it is now, bound so that it
    // keeps its proportion when the window is resized while the dialog is
    // open (the fonts inside follow the window too).
    function _scaled(pixels, vertical) {
        var unit = vertical ? layoutInfor._height_unit_lv1 : layoutInfor._width_unit_lv1
        if (!(unit > 0))
            return pixels
        var units = pixels / unit
        return Qt.binding(function () {
            return units * (vertical ? layoutInfor._height_unit_lv1 : layoutInfor._width_unit_lv1)
        })
    }

    anchors.fill: parent
    z: 100
    visible: panel.scale > 0

    function open() {
        if (_wanted || !_can_open)
            return
        _wanted = true
        _focus_before = _inside(Window.activeFocusItem) ? null : Window.activeFocusItem
        if (_blocks_dashboard)
            mainWindow.dialogOpened()
        panel.scale = 1
        opened()
    }

    function close() {
        if (!_wanted)
            return
        _wanted = false
        if (_blocks_dashboard)
            mainWindow.dialogClosed()
        panel.scale = 0
        closed()
        _give_focus_back()
    }

    function _inside(item) {
        for (var i = item; i; i = i.parent)
            if (i === root)
                return true
        return false
    }

    // A field left focused in the hidden panel would keep swallowing the
    // keys and the next click of the screen behind.
    function _give_focus_back() {
        if (!_inside(Window.activeFocusItem))
            return
        var back = _focus_before
        _focus_before = null
        if (back && back.visible && !_inside(back))
            back.forceActiveFocus()
        else if (Window.contentItem)
            Window.contentItem.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6 * panel.scale
        // The backdrop takes the clicks that would reach the screens behind.
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: wheel.accepted = true }
    }

    Rectangle {
        id: panel
        width: root._width
        height: root._height
        anchors.centerIn: parent
        radius: Math.min(width, height) * 0.05
        color: layoutInfor._screen_color
        border.color: layoutInfor._dialog_border_color
        border.width: layoutInfor._button_frame_width
        scale: 0
        opacity: scale
        Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutSine } }

        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: parent.radius
            color: layoutInfor._dialog_color
        }
        MouseArea { anchors.fill: parent }

        Text {
            id: titleText
            objectName: "dialogTitle"
            anchors.top: parent.top
            anchors.topMargin: parent.height * 0.06
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width * 0.9
            horizontalAlignment: Text.AlignHCenter
            text: root._title
            color: root._title_color
            font.bold: root._title_bold
            font.pixelSize: Math.max(8, layoutInfor.dialog_font_size)
            wrapMode: Text.WordWrap
        }

        Item {
            id: bodyArea
            anchors.top: titleText.bottom
            anchors.topMargin: parent.height * 0.04
            anchors.bottom: parent.bottom
            anchors.bottomMargin: parent.height * 0.06
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: parent.width * 0.05
            anchors.rightMargin: parent.width * 0.05
        }
    }
}
