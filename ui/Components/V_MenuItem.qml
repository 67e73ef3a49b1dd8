import QtQuick 2.15
import QtQuick.Controls 2.15

// Sub-menu entry: loads its page into the given loader when chosen.
V_Button {
    id: root
    property string _source: ""
    property Loader _loader: null
    property bool _useLoader: true
    on_Click: if (_useLoader && _loader) _loader.source = _source
}
