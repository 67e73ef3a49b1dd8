import QtQuick 2.15

// Spacer, optionally tinted.
Rectangle {
    property color _color: "transparent"
    color: _color
}
