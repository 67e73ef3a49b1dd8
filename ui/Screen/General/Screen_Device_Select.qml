import QtQuick 2.15
import Ostra 1.0
import "../../Components"
import "../../Helper/ModelCatalogue.js" as Catalogue

// Shows the found model in a carousel of the catalogue and lets the user
// continue (CONNECT) or search again (SEARCH).
Item {
    id: root
    property bool shown: false
    property bool _connection_type: false
    property int currentIndex: view.currentIndex
    property bool _unknown_inserted: false
    readonly property bool _found: mainWindow.deviceFound
    readonly property var _current: catalogue.count > 0 && view.currentIndex >= 0 ? catalogue.get(view.currentIndex) : null

    scale: shown ? 1 : 0
    opacity: scale
    visible: scale > 0
    enabled: !usr_dialog_reconnect.isOpen
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutSine } }

    function toHex(value) { return Catalogue.toHex(value) }
    function converStr_Int(text) { return Catalogue.converStr_Int(text) }

    function get_model(code) {
        if (Catalogue.isPlover(code))
            mainWindow.deviceFound = false
        return Catalogue.getModel(code, Gimbal.param("SERIAL_NUMBER").value, Gimbal.baseMode)
    }

    function set_view_index(position) {
        for (var i = 0; i < catalogue.count; ++i)
            catalogue.setProperty(i, "_focus", false)
        var index = position - 1
        if (position === 0) {
            if (!_unknown_inserted) {
                catalogue.insert(0, Catalogue.viewEntry(Catalogue.unknownEntry, layoutInfor._maker_website))
                _unknown_inserted = true
            }
            index = 0
        } else if (_unknown_inserted) {
            index = position
        }
        catalogue.setProperty(index, "_focus", true)
        view.currentIndex = index
        _connection_type = Gimbal.link === "wifi"
    }

    function _fields() {
        return [ipField.text !== "" ? ipField.text : ipField._placeholderText,
                portField.text !== "" ? portField.text : portField._placeholderText]
    }

    // The search itself, without the dialog (the dialog's SEARCH repeats it):
    // the serial ports and the Wi-Fi network at once.
    function search_again() {
        serialConnection.start_auto_connect()
        socketConnection.tryConnect(true)
        var f = _fields()
        socketConnection.setIP(f[0], f[1])
        socketConnection.tryUDP_Connect(f[0], f[1])
    }

    function search() {
        search_again()
        usr_dialog_reconnect._set_state("checking")
        usr_dialog_reconnect._show("", "", layoutInfor._dialog_calib_height * 1.25, layoutInfor._dialog_calib_width * 1.5)
    }

    function connect() {
        mainWindow.showMain()
        gimbalSession.send_unique_device_id_request()
    }

    ListModel { id: catalogue }
    Component.onCompleted: {
        for (var i = 0; i < Catalogue.entries.length; ++i)
            catalogue.append(Catalogue.viewEntry(Catalogue.entries[i], layoutInfor._maker_website))
        socketConnection.getIpAddress()
    }

    Connections {
        target: socketConnection
        function onSigGetIpAddress(ip, port) {
            ipField.text = ip
            portField.text = port
        }
    }

    // A search started here that finds the gimbal turns the screen to CONNECT.
    Connections {
        target: gimbalSession
        enabled: !mainWindow.is_flashing && !root._found
        function onIsSystemConnectedChanged(connected) {
            if (!connected || foundDelay.running)
                return
            // Named after the link the gimbal's bytes came in on.
            root._connection_type = Gimbal.link === "wifi"
            if (!root._connection_type)
                gimbalSession.getComportConnect(serialConnection.get_connected_portname())
            foundDelay.start()
        }
    }
    Timer {
        id: foundDelay
        interval: 1000
        onTriggered: {
            mainWindow.deviceFound = true
            root.set_view_index(root.get_model(Gimbal.modelCode))
        }
    }

    // The tint over the background as one opaque colour, like the dashboard's
    // frame: a repaint fills rather than blends two layers.
    Rectangle { anchors.fill: parent; color: Qt.tint(layoutInfor._background, layoutInfor._app_background) }

    Image {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: parent.height * 0.02
        // Whole pixels in the logo's own shape: drawn as decoded.
        height: Math.round(parent.height * 0.07)
        width: height * layoutInfor._image_logo_aspect
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        source: layoutInfor._image_logo
    }

    PathView {
        id: view
        objectName: "deviceCarousel"
        y: parent.height * 0.06
        width: parent.width
        height: parent.height * 0.42
        model: catalogue
        pathItemCount: 9
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightRangeMode: PathView.StrictlyEnforceRange
        interactive: true
        path: Path {
            startX: view.width / 2 - view.width * 1.9; startY: view.height / 2
            PathAttribute { name: "itemScale"; value: 0.001 }
            PathAttribute { name: "itemOpacity"; value: 0 }
            PathLine { x: view.width / 2; y: view.height / 2 }
            PathAttribute { name: "itemScale"; value: 0.95 }
            PathAttribute { name: "itemOpacity"; value: 0.95 }
            PathLine { x: view.width / 2 + view.width * 1.9; y: view.height / 2 }
            PathAttribute { name: "itemScale"; value: 0.001 }
            PathAttribute { name: "itemOpacity"; value: 0 }
        }
        delegate: Item {
            id: card
            width: view.height * 1.1
            height: view.height
            scale: PathView.itemScale === undefined ? 0.001 : PathView.itemScale
            opacity: PathView.itemOpacity === undefined ? 0 : PathView.itemOpacity
            z: scale * 10
            readonly property bool centred: scale >= 0.9
            Image {
                id: picture
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.8
                height: parent.height * 0.8
                fillMode: Image.PreserveAspectFit
                // The model pictures are square: decoded at the square they fill.
                sourceSize: Qt.size(Math.min(width, height), Math.min(width, height))
                source: model.icon
                objectName: card.centred ? "devicePicture" : ""
                readonly property bool swaying: sway.running
                transformOrigin: Item.Top
                SequentialAnimation on rotation {
                    id: sway
                    // A few sways when the card comes to the centre, then still:
                    // a screen waiting for the user draws nothing.
                    running: card.centred && !model.still
                    loops: 3
                    NumberAnimation { from: 0; to: 6; duration: 1400; easing.type: Easing.InOutSine }
                    NumberAnimation { from: 6; to: -6; duration: 2800; easing.type: Easing.InOutSine }
                    NumberAnimation { from: -6; to: 0; duration: 1400; easing.type: Easing.InOutSine }
                    onRunningChanged: if (!running) picture.rotation = 0
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: picture.bottom
                spacing: parent.height * 0.02
                Image {
                    visible: model._new
                    anchors.verticalCenter: parent.verticalCenter
                    height: nameText.height * 0.8
                    width: height
                    rotation: 45
                    sourceSize: Qt.size(width, height)
                    source: "qrc:/icons/star.svg"
                }
                Text {
                    id: nameText
                    objectName: card.centred ? "deviceModelName" : ""
                    text: model.name
                    color: layoutInfor._text_white
                    font.pixelSize: Math.max(8, card.height * 0.08)
                    font.bold: true
                }
            }
            Rectangle {
                visible: model._focus && root._found
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: parent.width * 0.5
                height: Math.max(2, parent.height * 0.01)
                color: layoutInfor._control_color
            }
            MouseArea { anchors.fill: parent; onClicked: view.currentIndex = index }
        }
    }

    Row {
        id: dots
        anchors.horizontalCenter: parent.horizontalCenter
        y: view.y + view.height + parent.height * 0.01
        spacing: parent.height * 0.008
        Repeater {
            model: catalogue.count
            Rectangle {
                width: root.height * 0.008; height: width; radius: width / 2
                color: index === view.currentIndex ? layoutInfor._control_color : layoutInfor._status_color
            }
        }
    }

    // Description, figures and links of the centred entry.
    Column {
        id: details
        x: parent.width * 0.08
        y: dots.y + parent.height * 0.03
        width: parent.width * 0.5
        spacing: parent.height * 0.006
        Text {
            objectName: "deviceDescription"
            width: parent.width
            wrapMode: Text.WordWrap
            text: root._current ? root._current.des : ""
            color: layoutInfor._text_white
            font.pixelSize: Math.max(8, root.height * 0.022)
        }
        Repeater {
            model: 4
            Text {
                readonly property string value: root._current ? root._current["key_" + (index + 1)] : ""
                visible: value !== ""
                text: Catalogue.figureLabel(index) + value
                color: layoutInfor._text_gray
                font.pixelSize: Math.max(8, root.height * 0.022)
            }
        }
        Repeater {
            model: [["Specification:", "spec_link"], ["Manual:", "manual_link"], ["Support:", "support_link"]]
            Row {
                readonly property string link: root._current ? root._current[modelData[1]] : ""
                visible: link !== ""
                spacing: root.width * 0.01
                Text { text: modelData[0]; color: layoutInfor._text_gray; font.pixelSize: Math.max(8, root.height * 0.022) }
                Text {
                    text: parent.link
                    textFormat: Text.StyledText
                    color: layoutInfor._text_cyan
                    linkColor: layoutInfor._text_cyan
                    font.pixelSize: Math.max(8, root.height * 0.022)
                    onLinkActivated: function (url) { Qt.openUrlExternally(url) }
                }
            }
        }
    }

    // Connection chooser and the CONNECT / SEARCH button.
    Column {
        x: parent.width * 0.64
        y: details.y
        width: parent.width * 0.3
        spacing: parent.height * 0.015
        Text {
            objectName: "connectionPrompt"
            text: root._found ? "Found your device" : "Select your connection:"
            color: layoutInfor._text_white
            font.pixelSize: Math.max(8, root.height * 0.028)
        }
        // The serial devices the search could not open, and why.
        Text {
            objectName: "deviceOpenFailure"
            width: parent.width
            visible: !root._found && !root._connection_type && text !== ""
            text: serialConnection.scanFailures.join("\n")
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            color: layoutInfor._error_color
            font.pixelSize: Math.max(7, root.height * 0.02)
        }
        Row {
            spacing: root.width * 0.03
            Repeater {
                model: [{ wifi: false, img: "qrc:/icons/serial.svg" }, { wifi: true, img: "qrc:/icons/wifi.svg" }]
                Image {
                    objectName: modelData.wifi ? "chooseWifi" : "chooseSerial"
                    height: root.height * 0.07
                    width: height
                    sourceSize: Qt.size(width, height)
                    source: modelData.img
                    opacity: root._connection_type === modelData.wifi ? 1 : 0.3
                    MouseArea {
                        anchors.fill: parent
                        enabled: !root._found
                        onClicked: root._connection_type = modelData.wifi
                    }
                }
            }
        }
        Column {
            visible: root._connection_type
            spacing: root.height * 0.01
            Text { text: "IP Address:"; color: layoutInfor._text_gray; font.pixelSize: Math.max(8, root.height * 0.022) }
            V_Textfield { id: ipField; objectName: "deviceIpField"; width: root.width * 0.22; height: root.height * 0.045; _placeholderText: "192.168.12.240" }
            Text { text: "PORT:"; color: layoutInfor._text_gray; font.pixelSize: Math.max(8, root.height * 0.022) }
            V_Textfield { id: portField; objectName: "devicePortField"; width: root.width * 0.22; height: root.height * 0.045; _placeholderText: "14564" }
        }
        V_Button_Normal {
            objectName: "deviceConnectButton"
            width: root.width * 0.18
            height: root.height * 0.065
            _header: root._found ? "CONNECT" : "SEARCH"
            _headerPixelSize: 0.4
            on_Click: root._found ? root.connect() : root.search()
        }
    }
}
