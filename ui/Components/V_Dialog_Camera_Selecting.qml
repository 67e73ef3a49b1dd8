import QtQuick 2.15
import QtQuick.Controls 2.15
import "../Helper/ProfileRules.js" as Rules

// Predefined profiles of the Wren U: a camera picker with pictures, the
// lenses of the shown camera, UPDATE from the maker's release and LOAD
// PROFILE through the change preview. A wait ends after 30 s.
V_Dialog_Base {
    id: root
    objectName: "cameraSelectingDialog"
    _title: "Predefined profiles"
    _height: layoutInfor._height_unit_lv1 * 9
    _width: layoutInfor._width_unit_lv1 * 14
    property var _names: []
    property var _cameras: []
    property int _camera_index: 0
    property string _lens: ""
    property string _image_folder: ""
    property bool _busy: false
    property alias waitTimer: waitTimer
    readonly property string _camera: _cameras.length > 0 ? _cameras[Math.min(_camera_index, _cameras.length - 1)] : ""
    readonly property var _lenses: Rules.lenses(_names, _camera)

    function rebuild() {
        _names = defaultProfiles.get_all_wren_u_profile()
        _image_folder = defaultProfiles.get_image_path()
        _cameras = Rules.cameras(_names)
        if (_camera_index >= _cameras.length)
            _camera_index = 0
        _lens = ""
    }
    function show_dialog() {
        _busy = false
        _camera_index = 0
        rebuild()
        open()
    }
    function _wait() { _busy = true; waitTimer.restart() }
    function _endWait() { _busy = false; waitTimer.stop() }
    function step(by) {
        if (_cameras.length === 0)
            return
        _camera_index = (_camera_index + by + _cameras.length) % _cameras.length
        _lens = ""
    }
    function _loadSelected() {
        var name = Rules.predefinedFor(_names, _camera, _lens)
        if (name === "")
            return
        _wait()
        profileLoadDialog.show_predefined(name)
    }

    Timer { id: waitTimer; interval: 30000; onTriggered: root._busy = false }
    Connections {
        target: defaultProfiles
        function onSig_download_done() { if (root._busy) { root._endWait(); root.rebuild() } }
        function onSig_no_internet() { root._endWait() }
        function onSig_checking_result(ok) { if (!ok) root._endWait() }
    }
    Connections {
        target: profileLoadDialog
        // The preview was declined or could not load: back to the choice.
        function onClosed() { if (root._busy) root._endWait() }
        function onCompleted() { if (root._busy) { root._endWait(); root.close() } }
    }

    Text {
        id: hint
        anchors.top: parent.top
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: layoutInfor._text_gray
        font.pixelSize: Math.max(9, layoutInfor.dialog_font_size * 0.75)
        text: "Press UPDATE to get all recommended settings. \nPlease make sure that you have \nconnected to the Internet."
    }

    Row {
        id: pickers
        anchors.top: hint.bottom
        anchors.topMargin: layoutInfor._height_unit_lv1 * 0.2
        anchors.bottom: buttons.top
        anchors.bottomMargin: layoutInfor._height_unit_lv1 * 0.3
        width: parent.width
        spacing: width * 0.04

        // Camera picker: one camera at a time with its picture.
        Item {
            width: parent.width * 0.48
            height: parent.height
            Text {
                id: cameraName
                objectName: "predefinedCameraName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root._cameras.length > 0 ? root._camera : "No camera yet"
                color: layoutInfor._text_cyan
                elide: Text.ElideRight
                font.bold: true
                font.pixelSize: Math.max(10, layoutInfor.dialog_font_size)
            }
            Image {
                objectName: "predefinedCameraPicture"
                anchors.top: cameraName.bottom
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.6
                fillMode: Image.PreserveAspectFit
                source: root._camera !== "" ? "file://" + root._image_folder + root._camera + ".png" : ""
            }
            V_Button_Normal {
                objectName: "predefinedPrevious"
                anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                width: parent.width * 0.16; height: width
                _header: "<"; _headerPixelSize: 0.5
                enabled: !root._busy && root._cameras.length > 1
                on_Click: root.step(-1)
            }
            V_Button_Normal {
                objectName: "predefinedNext"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                width: parent.width * 0.16; height: width
                _header: ">"; _headerPixelSize: 0.5
                enabled: !root._busy && root._cameras.length > 1
                on_Click: root.step(1)
            }
        }

        // Lenses of the shown camera.
        Rectangle {
            width: parent.width * 0.48
            height: parent.height
            color: "transparent"
            border.color: layoutInfor._status_color
            Text {
                id: listTitle
                x: parent.width * 0.04
                // Clear of the frame's top line at small sizes.
                y: parent.border.width + 1
                text: "Profile list"
                color: layoutInfor._text_cyan
                font.pixelSize: Math.max(9, layoutInfor.dialog_font_size * 0.8)
            }
            ListView {
                id: lensList
                objectName: "predefinedLensList"
                anchors.top: listTitle.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 2
                width: parent.width - 4
                x: 2
                clip: true
                model: root._lenses
                delegate: Rectangle {
                    objectName: "predefinedLens_" + index
                    readonly property string lensText: "Lens: " + modelData
                    width: lensList.width
                    height: Math.max(16, layoutInfor._height_unit_lv1 * 0.7)
                    color: root._lens === modelData ? layoutInfor._profile_row_color
                         : index % 2 ? layoutInfor._profile_row_alt_color : "transparent"
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: parent.width * 0.04
                        text: parent.lensText
                        color: layoutInfor._text_white
                        font.pixelSize: Math.max(8, parent.height * 0.55)
                    }
                    MouseArea { anchors.fill: parent; enabled: !root._busy; onClicked: root._lens = modelData }
                }
            }
        }
    }

    Rectangle {
        objectName: "predefinedBusy"
        anchors.fill: pickers
        visible: root._busy
        color: "#cc000000"
        Column {
            anchors.centerIn: parent
            spacing: 4
            BusyIndicator { running: root._busy; anchors.horizontalCenter: parent.horizontalCenter }
            Text { text: "Please wait..."; color: layoutInfor._text_white; font.pixelSize: Math.max(8, layoutInfor.dialog_font_size * 0.7) }
        }
    }

    V_DialogButtons {
        id: buttons
        namePrefix: "predefined"
        labels: ["UPDATE", "LOAD PROFILE", "EXIT"]
        buttonWidth: layoutInfor._width_unit_lv1 * 3.3
        buttonsEnabled: !root._busy
        disabledLabels: root._lens === "" ? ["LOAD PROFILE"] : []
        onChosen: function (label) {
            if (label === "EXIT") {
                root.close()
            } else if (label === "UPDATE") {
                root._wait()
                defaultProfiles.checkForRemoteUpdate()
            } else if (gimbalSession.isSystemConnected) {
                root._loadSelected()
            }
        }
    }
}
