import QtQuick 2.15
import "../"

// The time-lapse page's buttons.
Row {
    id: root
    property bool running: false
    property bool busy: false
    property bool canDelete: false
    signal play()
    signal preview()
    signal stop()
    signal home()
    signal remove()
    signal settings()
    spacing: height * 0.25
    Repeater {
        model: [{ t: "PLAY", n: "tlPlay", s: "play", off: false },
                { t: "PREVIEW", n: "tlPreview", s: "preview", off: false },
                { t: "STOP", n: "tlStop", s: "stop", off: true },
                { t: "HOME", n: "tlHome", s: "home", off: true },
                { t: "DELETE", n: "tlDelete", s: "remove", off: false },
                { t: "SETTINGS", n: "tlSettings", s: "settings", off: false }]
        V_Button_Normal {
            objectName: modelData.n
            height: root.height
            width: root.height * 2.6
            _header: modelData.t
            _headerPixelSize: 0.4
            // Play, preview, delete and settings wait while a run goes; stop and home do not.
            enabled: !root.busy && (modelData.off || !root.running) && (modelData.s !== "remove" || root.canDelete)
            opacity: enabled ? 1 : 0.4
            on_Click: root[modelData.s]()
        }
    }
}
