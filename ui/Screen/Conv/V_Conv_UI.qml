import QtQuick 2.15

// Chooses the background logo for the connected model.
QtObject {
    readonly property int _model_wren_u: 58
    property string _background_logo: layoutInfor._image_background_default

    function switch_background_logo(model) {
        var wrenU = Number(model) === _model_wren_u
        _background_logo = wrenU ? layoutInfor._image_background_wren_u : layoutInfor._image_background_default
        usr_conv_helper._is_wren_u = wrenU
    }
}
