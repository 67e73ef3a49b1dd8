import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper"
import "qrc:/Components"
import "qrc:/Helper/ParamProgress.js" as Progress

// The parameter progress bar follows what the session has received, not the
// last index seen, and names the values a failed read could not get.
Item {
    id: stage
    width: 1000
    height: 750

    V_LayoutInfor { id: layoutInfor; _window_width: 1000; _window_height: 750 }

    // Stands in for the session: the properties the bar binds to.
    QtObject {
        id: gimbalSession
        property bool isSystemConnected: true
        property int paramsReceived: 0
        property int paramsExpected: 0
        property bool paramLoadFailed: false
        property var missingParams: []
        property bool loadingParamsProcessing: false
    }

    V_ProgressParams {
        id: bar
        width: 600
        height: 40
        onRetry: retries.push("retry")
    }
    property var retries: []

    TestCase {
        name: "ParamProgress"
        when: windowShown

        function init() {
            gimbalSession.isSystemConnected = true
            gimbalSession.paramLoadFailed = false
            gimbalSession.missingParams = []
            gimbalSession.paramsExpected = 0
            gimbalSession.paramsReceived = 0
            gimbalSession.loadingParamsProcessing = false
            stage.retries = []
            bar.restart()
        }

        function test_fraction_data() {
            return [
                { tag: "count unknown", r: 0, e: 0, f: 0 },
                { tag: "nothing yet", r: 0, e: 90, f: 0 },
                { tag: "half", r: 45, e: 90, f: 0.5 },
                { tag: "all", r: 90, e: 90, f: 1 },
                { tag: "more than asked stays full", r: 95, e: 90, f: 1 },
                { tag: "received without a count", r: 5, e: 0, f: 0 },
                { tag: "not numbers", r: undefined, e: "x", f: 0 }
            ]
        }
        function test_fraction(row) { compare(Progress.fraction(row.r, row.e), row.f) }

        function test_failure_text_data() {
            return [
                { tag: "no names", names: [], text: "Some parameters could not be read from the gimbal" },
                { tag: "one", names: ["PITCH_P"], text: "Parameter PITCH_P could not be read from the gimbal" },
                { tag: "three", names: ["PITCH_P", "ROLL_P", "YAW_P"],
                  text: "3 parameters could not be read: PITCH_P, ROLL_P, YAW_P" },
                { tag: "five", names: ["A", "B", "C", "D", "E"], text: "5 parameters could not be read: A, B, C and 2 more" }
            ]
        }
        function test_failure_text(row) { compare(Progress.failureText(row.names, 3), row.text) }

        function line() { return findChild(bar, "progressLine") }
        function label() { return findChild(bar, "paramProgressText") }

        // Values lost on the way leave the bar short of full, whatever index came last.
        function test_progress_counts_values_received() {
            gimbalSession.loadingParamsProcessing = true
            gimbalSession.paramsExpected = 90
            gimbalSession.paramsReceived = 60
            verify(bar.visible)
            compare(line().width, 400)
            compare(label().text, "Loading params...")
            gimbalSession.paramsReceived = 89
            verify(bar.visible, "one value missing is not done")
            gimbalSession.paramsReceived = 90
            verify(!bar.visible, "done once every value arrived")
        }

        function test_failure_is_shown_in_words_until_closed() {
            gimbalSession.loadingParamsProcessing = true
            gimbalSession.paramsExpected = 90
            gimbalSession.paramsReceived = 88
            gimbalSession.missingParams = ["ROLL_I", "YAW_D"]
            gimbalSession.paramLoadFailed = true
            gimbalSession.loadingParamsProcessing = false
            verify(bar.visible, "a failed read stays on screen")
            compare(label().text, "2 parameters could not be read: ROLL_I, YAW_D")
            compare(label().color, layoutInfor._error_color)
            verify(!line().visible)

            const close = findChild(bar, "paramDismissButton")
            verify(close.visible)
            mouseClick(close)
            verify(!bar.visible, "closed by the user")
            compare(stage.retries.length, 0)

            // A later failure is shown again.
            gimbalSession.paramLoadFailed = false
            gimbalSession.paramLoadFailed = true
            verify(bar.visible)
        }

        function test_retry_asks_again_and_shows_the_new_load() {
            gimbalSession.paramsExpected = 90
            gimbalSession.paramsReceived = 89
            gimbalSession.missingParams = ["ROLL_I"]
            gimbalSession.paramLoadFailed = true
            const retry = findChild(bar, "paramRetryButton")
            verify(retry.visible)
            mouseClick(retry)
            compare(stage.retries, ["retry"])
            // The new load starts: the failure goes, progress shows again.
            gimbalSession.paramLoadFailed = false
            gimbalSession.paramsReceived = 10
            gimbalSession.loadingParamsProcessing = true
            verify(bar.visible)
            compare(label().text, "Loading params...")
            gimbalSession.paramsReceived = 90
            gimbalSession.loadingParamsProcessing = false
            verify(!bar.visible)
        }

        function test_hidden_while_no_gimbal() {
            gimbalSession.paramsExpected = 90
            gimbalSession.paramsReceived = 30
            gimbalSession.isSystemConnected = false
            verify(!bar.visible)
            gimbalSession.missingParams = ["ROLL_I"]
            gimbalSession.paramLoadFailed = true
            verify(!bar.visible)
        }
    }
}
