import QtQuick 2.15

// One point of a time-lapse curve, dragged with the mouse. Its position is
// its centre in the drawing surface; the page keeps the truth and is told
// of presses and moves.
Rectangle {
    id: root
    property real cx: 0
    property real cy: 0
    property bool checked: false
    property bool limit: false
    property color pointColor: "gray"
    property bool movable: true
    signal pressedPoint()
    signal movedTo(real x, real y)
    signal released()

    width: 20
    height: 20
    x: cx - width / 2
    y: cy - height / 2
    radius: width / 2
    color: checked ? "white" : pointColor
    border.color: limit ? "cyan" : "black"
    border.width: 2

    MouseArea {
        anchors.fill: parent
        enabled: root.movable
        property point grab
        onPressed: function (mouse) {
            grab = Qt.point(mouse.x, mouse.y)
            root.pressedPoint()
        }
        onPositionChanged: function (mouse) {
            if (!pressed)
                return
            var p = mapToItem(root.parent, mouse.x, mouse.y)
            root.movedTo(p.x - grab.x + root.width / 2, p.y - grab.y + root.height / 2)
        }
        onReleased: root.released()
    }
}
