import QtQuick 2.15
import QtTest 1.2
import Ostra 1.0
import "qrc:/Helper"
import "qrc:/Components"

// The changes panel loads and lists this session's changes without the
// platform's file dialog, which it makes only when EXPORT is pressed.
Item {
    id: stage
    width: 1000
    height: 750

    TestCase {
        id: test
        name: "ChangesPanel"
        when: windowShown

        V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }
        QtObject {
            id: mainWindow
            property real height: 750
            property real width: 1000
            function dialogOpened() {}
            function dialogClosed() {}
        }
        Component { id: panel; V_Dialog_Changes {} }

        function cleanup() { gimbalStage.present(false) }

        function test_lists_changes_without_a_file_dialog() {
            gimbalStage.present(true)
            var d = createTemporaryObject(panel, stage)
            verify(d !== null, "the panel loads")
            d.open()
            tryCompare(d.panel, "scale", 1, 10000)
            compare(findChild(d, "changesExportLoader").active, false, "no file dialog until EXPORT")

            // The first value a connected gimbal reports is its value at connection.
            var param = Gimbal.param("TRAVEL_MAX_PIT")
            gimbalStage.hold("TRAVEL_MAX_PIT", 20)
            var initial = Number(param.initialValue)
            gimbalStage.hold("TRAVEL_MAX_PIT", initial + 15)
            var list = findChild(d, "changesList")
            tryVerify(function () { return findChild(d, "changeCurrent_TRAVEL_MAX_PIT") !== null }, 5000)
            compare(findChild(d, "changeInitial_TRAVEL_MAX_PIT").text, String(initial))
            compare(findChild(d, "changeCurrent_TRAVEL_MAX_PIT").text, String(initial + 15))
            verify(!findChild(d, "changesEmpty").visible)

            // A chosen place that cannot take the file says why.
            d.exportTo("file:///no/such/folder/changes")
            var status = findChild(d, "changesStatus")
            verify(status.text !== "" && status.text.indexOf("Saved") !== 0, status.text)
            compare(findChild(d, "changesExportLoader").active, false)
        }
    }
}
