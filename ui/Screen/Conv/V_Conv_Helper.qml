import QtQuick 2.15

// Model-dependent switches of the screens.
QtObject {
    property bool _is_wren_u: false
}
