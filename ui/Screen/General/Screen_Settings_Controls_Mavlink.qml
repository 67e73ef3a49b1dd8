import QtQuick 2.15
import QtQuick.Controls 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/ControlsRules.js" as Rules
import "../../Helper/ValueEditor.js" as Editor

// MAVLink input: axis mode, speed, smoothing and reverse; message rates; the
// serial ports' baud rates; the component id and input kind (mounting).
Item {
    id: root
    objectName: "controlsMavlink"
    property string _fn: "TILT"
    readonly property bool _connected: gimbalSession.isSystemConnected
    readonly property bool _axis: _fn === "TILT" || _fn === "ROLL" || _fn === "PAN"
    readonly property bool _portsShown: !(Gimbal.modelCode === 170 && Gimbal.baseMode === 170)
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.5
    property bool _settled: false
    property bool _com4: false
    readonly property var _baud: Gimbal.param(_com4 ? "BAUDRATE_COM4" : "BAUDRATE_COM2")
    readonly property var _radio: Gimbal.param("RADIO_TYPE")
    readonly property var _compid: Gimbal.param("GIMBAL_COMPID")
    property int _chosenBaud: 0

    V_RcDefaultType { _entry: "MAVLINK" }
    Timer { interval: 500; running: true; onTriggered: root._settled = true }

    function readBack(param) {
        if (!_connected || !param)
            return
        var major = Gimbal.param("VERSION_X"), minor = Gimbal.param("VERSION_Y")
        if (major.known && minor.known && Editor.readBackSingle(major.value, minor.value))
            gimbalSession.requestParamByPID(param.name)
        else
            gimbalSession.requestAllParams()
    }

    function chooseBaud(rate) {
        if (!_settled || !_connected)
            return
        _chosenBaud = rate
        if (_baud.known && Number(_baud.value) === Rules.baudWire(rate)) {
            baudResult(true)
            return
        }
        if (_baud.write(Rules.baudWire(rate)))
            baudWatch.watch(_baud, Rules.baudWire(rate))
        else
            baudResult(false)
    }
    function baudResult(ok) {
        usr_dialog_change.show_dialog("CHANGE BAUD RATE",
            ok ? "CHANGE BAUDRATE \n\n Change baudrate success, press REBOOT to apply \n\n new baudrate ... "
               : "CHANGE BAUDRATE \n\n Change baudrate failed, choose baudrate and try again ... ",
            layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "ChangeBaudrate")
    }
    function writeMounting(param, value, watch) {
        if (param.write(value))
            watch.watch(param, value)
        else
            watch.finished(false)
    }

    V_WriteWatch { id: baudWatch; onFinished: function (ok) { root.baudResult(ok) } }
    V_WriteWatch {
        id: compidWatch
        onFinished: function (ok) {
            usr_dialog_change.show_dialog("CHANGE COMPONENT ID",
                ok ? "CHANGE COMPID GIMBAL \n\n Change compid success, press REBOOT to apply \n\n new compid ... "
                   : "CHANGE COMPID GIMBAL \n\n Change compid failed, choose compid gimbal and try again ... ",
                layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "ChangeCompid")
        }
    }
    V_WriteWatch {
        id: modWatch
        onFinished: function (ok) {
            usr_dialog_change.show_dialog("CHANGE MOUNTING",
                ok ? "CHANGE MOD GIMBAL \n\n Change MOD success, press REBOOT to apply MOD  ... "
                   : "CHANGE MOD GIMBAL \n\n Change mod failed, choose mod gimbal and try again ... ",
                layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "ChangeMod")
        }
    }

    ButtonGroup { id: fnGroup }
    Row {
        id: fnMenu
        spacing: root.width * 0.01
        Repeater {
            model: ["TILT", "ROLL", "PAN", "MSG RATE", "BAUDRATE", "MOUNTING"]
            V_MenuItem {
                objectName: "mavlinkMenu_" + modelData.replace(" ", "_")
                visible: index < 4 || root._portsShown
                width: root.width * 0.155; height: root._hh
                _header: modelData; _headerPixelSize: 0.3
                exclusiveGroup: fnGroup; _useLoader: false
                checked: index === 0
                on_Click: root._fn = modelData
            }
        }
    }

    // ---- TILT, ROLL, PAN: the same parameters for all three ----
    Column {
        id: axisPage
        objectName: "mavlinkAxis"
        visible: root._axis
        anchors.top: fnMenu.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.3
        Row {
            spacing: root.width * 0.02
            Text { text: "MODE"; color: layoutInfor._text_white; width: root.width * 0.2; font.pixelSize: Math.max(7, root._hh * 0.45); anchors.verticalCenter: parent.verticalCenter }
            V_Combobox {
                objectName: "mavlinkMode"
                width: root.width * 0.25; height: root._hh
                model: ["BODY", "RATE", "ABS"]
                readonly property var _param: Gimbal.param("RC_PITCH_MODE")
                enabled: _param.editable
                currentIndex: _param.known ? Math.max(0, Math.min(2, Number(_param.value))) : -1
                onActivated: function (index) {
                    if (_param.write(index))
                        root.readBack(_param)
                }
            }
        }
        V_ParamEditor {
            objectName: "mavlinkSpeed"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SPEED"; name: "RC_PITCH_SPEED"
        }
        V_ParamEditor {
            objectName: "mavlinkSmooth"
            vertical: false
            width: root._hw; height: root._hh
            _header: "SMOOTH"; name: "RC_PITCH_LPF"
        }
        V_ReverseSwitch {
            objectName: "mavlinkReverse"
            width: root.width * 0.42; height: root._hh
            _axisPart: "tiltReverse"
        }
    }

    // ---- MSG RATE ----
    Column {
        objectName: "mavlinkRates"
        visible: root._fn === "MSG RATE"
        anchors.top: fnMenu.bottom
        anchors.topMargin: root._hh * 0.3
        spacing: root._hh * 0.12
        Repeater {
            model: [{ h: "Heartbeat (Hz):", p: "HEARTBEAT_EMIT" }, { h: "Status (Hz):", p: "STATUS_RATE" },
                    { h: "Encoder Value (Hz):", p: "ENC_CNT_RATE" }, { h: "Mount Orientation (Hz):", p: "ORIEN_RATE" },
                    { h: "Raw IMU (Hz):", p: "IMU_RATE" }]
            Row {
                spacing: root.width * 0.02
                V_ParamEditor {
                    id: rateEditor
                    objectName: "rate_" + modelData.p
                    vertical: false
                    width: root.width * 0.56; height: root._hh * 0.9; _text_size: 0.5
                    _header: modelData.h; name: modelData.p
                }
                Text {
                    visible: modelData.p === "ENC_CNT_RATE"
                    text: "Type:"; color: layoutInfor._text_white
                    // The size of the rate names beside it.
                    font.pixelSize: rateEditor.headerPixelSize; anchors.verticalCenter: parent.verticalCenter
                }
                V_Combobox {
                    objectName: "encoderType"
                    visible: modelData.p === "ENC_CNT_RATE"
                    width: root.width * 0.2; height: root._hh * 0.9
                    model: ["ANGLE", "COUNT"]
                    readonly property var _param: Gimbal.param("ENC_TYPE_SEND")
                    enabled: _param.editable
                    currentIndex: _param.known ? Math.max(0, Math.min(1, Number(_param.value))) : -1
                    onActivated: function (index) {
                        if (_param.write(index))
                            root.readBack(_param)
                    }
                }
            }
        }
    }

    // ---- BAUDRATE ----
    Column {
        objectName: "mavlinkBaud"
        visible: root._fn === "BAUDRATE"
        anchors.top: fnMenu.bottom
        anchors.topMargin: root._hh * 0.5
        spacing: root._hh * 0.4
        V_Switch {
            objectName: "baudPort"
            width: root.width * 0.36; height: root._hh
            _leftContent: "COM2"; _rightContent: "COM4"
            _status: !root._com4
            on_Usr_switched: function (status) {
                root._com4 = !status
                root.readBack(root._baud)
            }
        }
        Row {
            spacing: root.width * 0.03
            V_ComboboxBaud {
                objectName: "baudRate"
                width: root.width * 0.4; height: root._hh
                model: Rules.baudRates
                enabled: root._baud.editable
                displayText: Rules.baudText(root._baud.known ? root._baud.value : undefined)
                on_Cmb_accpet: root.chooseBaud(Rules.baudRates[currentIndex])
            }
            V_Button_Normal {
                objectName: "baudReboot"
                width: root.width * 0.2; height: root._hh * 1.1
                _header: "REBOOT"; _headerPixelSize: 0.4
                on_Click: usr_dialog_changbaudrate._show("CHANGE BAUDRATE",
                    "CHANGE BAUDRATE \n\n System will reboot and update the new baudrate value. \n Press OK to system reboot ... ",
                    layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "reboot_baudrate",
                    root._com4 ? "COM4" : "COM2", root._chosenBaud)
            }
        }
    }

    // ---- MOUNTING ----
    Column {
        objectName: "mavlinkMounting"
        visible: root._fn === "MOUNTING"
        anchors.top: fnMenu.bottom
        anchors.topMargin: root._hh * 0.4
        spacing: root._hh * 0.3
        Row {
            spacing: root.width * 0.02
            Text { text: "GIMBAL"; color: layoutInfor._text_white; width: root.width * 0.14; font.pixelSize: Math.max(7, root._hh * 0.42); anchors.verticalCenter: parent.verticalCenter }
            V_Combobox {
                objectName: "mountCompid"
                width: root.width * 0.36; height: root._hh
                model: Rules.compIdNames
                enabled: root._compid.editable
                currentIndex: Rules.compIdIndex(root._compid.value)
                onActivated: function (index) { root.writeMounting(root._compid, Rules.compIds[index], compidWatch) }
            }
        }
        Row {
            spacing: root.width * 0.02
            Text { text: "MOD"; color: layoutInfor._text_white; width: root.width * 0.14; font.pixelSize: Math.max(7, root._hh * 0.42); anchors.verticalCenter: parent.verticalCenter }
            V_Combobox {
                objectName: "mountMod"
                width: root.width * 0.36; height: root._hh
                model: Rules.mods.map(function (m) { return m.text })
                enabled: root._radio.editable
                currentIndex: root._radio.known ? Rules.modIndex(root._radio.part("inputType"), root._radio.part("typeMode")) : -1
                displayText: root._radio.known ? Rules.modText(root._radio.part("inputType"), root._radio.part("typeMode"),
                                                               Gimbal.mode.inputTypeName)
                                               : "---"
                onActivated: function (index) { root.writeMounting(root._radio, Rules.mods[index].value, modWatch) }
            }
            V_Button_Normal {
                objectName: "mountReboot"
                width: root.width * 0.2; height: root._hh * 1.1
                _header: "REBOOT"; _headerPixelSize: 0.4
                on_Click: usr_dialog_changmounting._show("CHANGE REBOOT",
                    "CHANGE REBOOT \n\n System will reconnect after reboot. \n Press OK to change reboot ... ",
                    layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "reboot_compid", root._compid.known ? Number(root._compid.value) : 0)
            }
        }
        Text {
            objectName: "mountPorts"
            visible: root._radio.known && Rules.modIndex(root._radio.part("inputType"), root._radio.part("typeMode")) === 2
            text: !Gimbal.status.known ? "SERIAL PORT: ---"
                  : "SERIAL PORT: " + (Gimbal.status.com2Error ? "ERROR" : "OK")
                    + "     COM4: " + (Gimbal.status.com4Error ? "EVO" : "WISPR")
            color: Gimbal.status.known && Gimbal.status.com2Error ? layoutInfor._error_color : layoutInfor._text_white
            font.pixelSize: Math.max(7, root._hh * 0.4)
        }
    }
}
