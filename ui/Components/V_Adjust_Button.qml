import QtQuick 2.15
import QtQuick.Shapes 1.15

// Up and down arrows beside a value editor.
Item {
    id: root
    signal inc()
    signal inc_hold()
    signal dec()
    signal dec_hold()
    signal release()
    property int pressAndHoldInterval: 800

    Repeater {
        model: 2
        Item {
            id: arrow
            objectName: index === 0 ? "arrowUp" : "arrowDown"
            width: root.width
            height: root.height / 2
            y: index * height
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: layoutInfor._control_color
                    strokeWidth: 1
                    fillColor: arrowArea.pressed ? layoutInfor._control_color : layoutInfor._active_color
                    startX: arrow.width * 0.15; startY: index === 0 ? arrow.height * 0.85 : arrow.height * 0.15
                    PathLine { x: arrow.width * 0.85; y: index === 0 ? arrow.height * 0.85 : arrow.height * 0.15 }
                    PathLine { x: arrow.width * 0.5; y: index === 0 ? arrow.height * 0.15 : arrow.height * 0.85 }
                    PathLine { x: arrow.width * 0.15; y: index === 0 ? arrow.height * 0.85 : arrow.height * 0.15 }
                }
            }
            MouseArea {
                id: arrowArea
                anchors.fill: parent
                pressAndHoldInterval: root.pressAndHoldInterval
                onPressed: index === 0 ? root.inc() : root.dec()
                onPressAndHold: index === 0 ? root.inc_hold() : root.dec_hold()
                onReleased: root.release()
                onCanceled: root.release()
            }
        }
    }
}
