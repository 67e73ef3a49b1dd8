import QtQuick 2.15
import "../Helper/Readout.js" as Readout

// A value the gimbal reports, shown read only in the editors' box: "---"
// while it is unknown. `vertical` puts the header above the box, otherwise on
// its left.
Item {
    id: root
    property string _header: ""
    // A number, or undefined while unknown.
    property var value: undefined
    property int decimals: 2
    property bool alert: false
    property bool vertical: true
    property real _text_size: vertical ? 0.35 : 0.5
    // Box width per value font size: the widest value that must fit.
    property real _value_em: 3.6
    property real _box_fraction: vertical ? 0.7 : 0.45
    readonly property bool known: value !== undefined && value !== null && isFinite(Number(value))
    readonly property alias text: valueText.text

    implicitHeight: vertical ? layoutInfor._height_unit_lv1 * 2 : layoutInfor._height_unit_lv1
    implicitWidth: vertical ? layoutInfor._width_unit_lv1 * 3 : layoutInfor._width_unit_lv1 * 6

    Text {
        id: header
        anchors.top: root.vertical ? parent.top : undefined
        anchors.horizontalCenter: root.vertical ? parent.horizontalCenter : undefined
        anchors.left: root.vertical ? undefined : parent.left
        anchors.verticalCenter: root.vertical ? undefined : parent.verticalCenter
        height: root.vertical ? parent.height * 0.4 : parent.height
        width: root.vertical ? implicitWidth : parent.width - box.width
        text: root._header
        color: layoutInfor._text_white
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: root.vertical
                        ? Math.max(6, Math.min(root.height * root._text_size * 0.8, root.width / Math.max(4, text.length * 0.62)))
                        : Math.max(6, root.height * root._text_size)
    }
    Rectangle {
        id: box
        anchors.top: root.vertical ? header.bottom : undefined
        anchors.horizontalCenter: root.vertical ? parent.horizontalCenter : undefined
        anchors.right: root.vertical ? undefined : parent.right
        anchors.verticalCenter: root.vertical ? undefined : parent.verticalCenter
        width: parent.width * root._box_fraction
        height: root.vertical ? parent.height - header.height : parent.height * 0.9
        color: layoutInfor._combobox_color
        border.color: layoutInfor._status_color
        border.width: 1
        opacity: root.known ? 1 : 0.5
        Text {
            id: valueText
            objectName: "valueField"
            anchors.fill: parent
            anchors.margins: 2
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Readout.fixed(root.value, root.decimals)
            color: root.alert ? layoutInfor._error_color : root.known ? layoutInfor._text_white : layoutInfor._status_color
            font.pixelSize: Math.max(6, Math.min(root.height * (root.vertical ? root._text_size : 0.5), box.width / root._value_em))
        }
    }
}
