import QtQuick 2.15

// What the time-lapse page keeps while it is not shown: whether a run is
// going (the menu stays locked meanwhile) and the drawn curves.
QtObject {
    property bool running: false
    // The curves' points as fractions of the drawing area.
    property var stops: []
}
