import QtQuick 2.15
import "../../Helper/TimeLapseMath.js" as TL

// A duration shown as hh:mm:ss:cc.
Item {
    id: root
    property real _ms: 0
    property string _header: ""
    readonly property string text: TL.durationText(_ms)
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Text {
        id: label
        objectName: "timeDisplayText"
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        text: (root._header !== "" ? root._header + " " : "") + root.text
        color: layoutInfor._text_white
        font.pixelSize: Math.max(6, root.height * 0.6)
    }
}
