import QtQuick 2.15

// Background of the dashboard: the model's logo, faint.
Item {
    // The tint over the background as one opaque colour: a repaint fills
    // rather than blends.
    Rectangle { anchors.fill: parent; color: Qt.tint(layoutInfor._background, layoutInfor._app_background) }
    Image {
        objectName: "backgroundLogo"
        anchors.centerIn: parent
        width: parent.width * 0.5
        height: parent.height * 0.5
        fillMode: Image.PreserveAspectFit
        // The background logos are square: decoded at the square they fill.
        sourceSize: Qt.size(Math.min(width, height), Math.min(width, height))
        source: usr_conv_ui._background_logo
        opacity: 0.05
    }
}
