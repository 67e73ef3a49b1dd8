import QtQuick 2.15

// Background for the Wren family: the Wren U logo, faint.
Item {
    Rectangle { anchors.fill: parent; color: layoutInfor._background }
    Image {
        anchors.centerIn: parent
        width: parent.width * 0.5
        height: parent.height * 0.5
        fillMode: Image.PreserveAspectFit
        // The logo is square: decoded at the square it fills.
        sourceSize: Qt.size(Math.min(width, height), Math.min(width, height))
        source: layoutInfor._image_background_wren_u
        opacity: 0.05
    }
}
