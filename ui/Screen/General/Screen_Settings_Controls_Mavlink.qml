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
    readonly property bool _connected: messagesManager.isSystemConnected
    readonly property bool _axis: _fn === "TILT" || _fn === "ROLL" || _fn === "PAN"
    readonly property bool _portsShown: !(Number(_data.at(140)) === 170 && Number(_data.at(196)) === 170)
    readonly property real _hh: height * 0.13
    readonly property real _hw: width * 0.5
    property bool _settled: false
    property bool _com4: false
    readonly property int _baudSlot: _com4 ? 176 : 175
    readonly property string _baudPid: _data._pID[_baudSlot]
    property int _chosenBaud: 0

    V_RcDefaultType { _entry: "MAVLINK" }
    Timer { interval: 500; running: true; onTriggered: root._settled = true }

    function readBack(pid) {
        if (!_connected || pid === "")
            return
        if (Editor.readBackSingle(_data.at(134), _data.at(135)))
            messagesManager.requestParamByPID(pid)
        else
            messagesManager.requestAllParams()
    }

    function chooseBaud(rate) {
        if (!_settled || !_connected)
            return
        _chosenBaud = rate
        if (Number(_data.at(_baudSlot)) === Rules.baudWire(rate)) {
            baudResult(true)
            return
        }
        messagesManager.sendDataToBoard(_baudPid, Rules.baudWire(rate))
        baudWatch.watch(_baudPid)
    }
    function baudResult(ok) {
        usr_dialog_change.show_dialog("CHANGE BAUD RATE",
            ok ? "CHANGE BAUDRATE \n\n Change baudrate success, press REBOOT to apply \n\n new baudrate ... "
               : "CHANGE BAUDRATE \n\n Change baudrate failed, choose baudrate and try again ... ",
            layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "ChangeBaudrate")
    }
    function writeMounting(pid, value, watch) {
        if (!_connected || pid === "")
            return
        messagesManager.sendDataToBoard(pid, value)
        watch.watch(pid)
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
                currentIndex: Math.max(0, Math.min(2, Number(_data.at(68))))
                onActivated: function (index) {
                    if (!root._connected)
                        return
                    messagesManager.sendDataToBoard(_data._pID[68], index)
                    root.readBack(_data._pID[68])
                }
            }
        }
        V_Display_Horizontal {
            objectName: "mavlinkSpeed"
            width: root._hw; height: root._hh
            _header: "SPEED"; _index: 122; _valueInt: _data.at(122); _limit_min: 0; _limit_max: 180
        }
        V_Display_Horizontal {
            objectName: "mavlinkSmooth"
            width: root._hw; height: root._hh
            _header: "SMOOTH"; _index: 123; _valueInt: _data.at(123); _limit_min: 0; _limit_max: 100
        }
        V_ReverseSwitch {
            objectName: "mavlinkReverse"
            width: root.width * 0.42; height: root._hh
            _slot: 124; _needs_change_flag: false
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
            model: [{ h: "Heartbeat (Hz):", s: 164, max: 1 }, { h: "Status (Hz):", s: 165, max: 100 },
                    { h: "Encoder Value (Hz):", s: 166, max: 100 }, { h: "Mount Orientation (Hz):", s: 167, max: 100 },
                    { h: "Raw IMU (Hz):", s: 168, max: 100 }]
            Row {
                spacing: root.width * 0.02
                V_Display_Horizontal {
                    objectName: "rate_" + modelData.s
                    width: root.width * 0.56; height: root._hh * 0.9; _text_size: 0.5
                    _header: modelData.h; _index: modelData.s; _valueInt: _data.at(modelData.s)
                    _limit_min: 0; _limit_max: modelData.max
                }
                Text {
                    visible: modelData.s === 166
                    text: "Type:"; color: layoutInfor._text_white
                    font.pixelSize: Math.max(7, root._hh * 0.4); anchors.verticalCenter: parent.verticalCenter
                }
                V_Combobox {
                    objectName: "encoderType"
                    visible: modelData.s === 166
                    width: root.width * 0.2; height: root._hh * 0.9
                    model: ["ANGLE", "COUNT"]
                    currentIndex: Math.max(0, Math.min(1, Number(_data.at(169))))
                    onActivated: function (index) {
                        if (!root._connected)
                            return
                        messagesManager.sendDataToBoard(_data._pID[169], index)
                        root.readBack(_data._pID[169])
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
                root.readBack(root._baudPid)
            }
        }
        Row {
            spacing: root.width * 0.03
            V_ComboboxBaud {
                objectName: "baudRate"
                width: root.width * 0.3; height: root._hh
                model: Rules.baudRates
                readonly property var _held: Gimbal.param(root._baudPid).known ? Gimbal.param(root._baudPid).value : undefined
                displayText: Rules.baudText(_held)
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
                currentIndex: Rules.compIdIndex(_data.at(186))
                onActivated: function (index) { root.writeMounting(_data._pID[186], Rules.compIds[index], compidWatch) }
            }
        }
        Row {
            spacing: root.width * 0.02
            Text { text: "MOD"; color: layoutInfor._text_white; width: root.width * 0.14; font.pixelSize: Math.max(7, root._hh * 0.42); anchors.verticalCenter: parent.verticalCenter }
            V_Combobox {
                objectName: "mountMod"
                width: root.width * 0.36; height: root._hh
                model: Rules.mods.map(function (m) { return m.text })
                currentIndex: Rules.modIndex(_data.at(141), _data.at(202))
                onActivated: function (index) { root.writeMounting(_data._pID[58], Rules.mods[index].value, modWatch) }
            }
            V_Button_Normal {
                objectName: "mountReboot"
                width: root.width * 0.2; height: root._hh * 1.1
                _header: "REBOOT"; _headerPixelSize: 0.4
                on_Click: usr_dialog_changmounting._show("CHANGE REBOOT",
                    "CHANGE REBOOT \n\n System will reconnect after reboot. \n Press OK to change reboot ... ",
                    layoutInfor._dialog_calib_height, layoutInfor._dialog_calib_width, "reboot_compid", Number(_data.at(186)))
            }
        }
        Text {
            objectName: "mountPorts"
            visible: Rules.modIndex(_data.at(141), _data.at(202)) === 2
            text: "SERIAL PORT: " + (_data.at(200) === true ? "ERROR" : "OK")
                  + "     COM4: " + (_data.at(201) === true ? "EVO" : "WISPR")
            color: _data.at(200) === true ? layoutInfor._error_color : layoutInfor._text_white
            font.pixelSize: Math.max(7, root._hh * 0.4)
        }
    }
}
