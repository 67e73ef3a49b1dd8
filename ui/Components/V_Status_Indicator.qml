import QtQuick 2.15

// Header with a good (green) or bad (red) light.
Item {
    id: root
    property string _header: ""
    property bool _status: true
    implicitHeight: layoutInfor._height_unit_lv1
    implicitWidth: row.implicitWidth
    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.height * 0.2
        Rectangle {
            objectName: "light"
            anchors.verticalCenter: parent.verticalCenter
            width: root.height * 0.35
            height: width
            radius: width / 2
            color: root._status ? layoutInfor._good_color : "#f44336"
            border.color: Qt.lighter(color, 1.4)
        }
        Text {
            objectName: "indicatorHeader"
            text: root._header
            color: layoutInfor._display_color
            font.pixelSize: Math.max(6, root.height * 0.34)
        }
    }
}
