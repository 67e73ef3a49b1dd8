import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/ProfileRules.js" as Rules

TestCase {
    name: "ProfileRules"

    function test_firmware_match_data() {
        return [
            { tag: "one of three matches", paths: ["a/P-1.2.3.xml", "b/P-1.2.4.xml", "c/P-2.0.0.xml"],
              versions: ["1.2.3", "1.2.4", "2.0.0"], gimbal: "1.2.4", kept: ["b/P-1.2.4.xml"], current: "b/P-1.2.4.xml" },
            { tag: "two match, walked from the end", paths: ["a/x.xml", "b/y.xml", "c/z.xml"],
              versions: ["1.0.0", "3.1.0", "1.0.0"], gimbal: "1.0.0", kept: ["c/z.xml", "a/x.xml"], current: "a/x.xml" },
            { tag: "none", paths: ["a/x.xml"], versions: ["1.0.0"], gimbal: "1.0.1", kept: [], current: "" },
            { tag: "no packages", paths: [], versions: [], gimbal: "1.0.0", kept: [], current: "" },
        ]
    }
    function test_firmware_match(d) {
        var m = Rules.matchingDefaults(d.paths, d.versions, d.gimbal)
        compare(m.addresses, d.kept)
        compare(m.current, d.current)
    }

    function test_local_list_data() {
        return [
            { tag: "defaults then users, folders kept", defaults: ["D1.xml", "Same.xml"], address: "/fw/1/P.xml",
              users: ["Same.xml", "U.xml"],
              want: [["D1.xml", "/fw/1/P.xml", true], ["Same.xml", "/fw/1/P.xml", true],
                     ["Same.xml", "", false], ["U.xml", "", false]] },
            { tag: "no matching package gives no defaults", defaults: ["cwd.xml"], address: "", users: ["U.xml"],
              want: [["U.xml", "", false]] },
            { tag: "only defaults", defaults: ["D.xml"], address: "/p/x.xml", users: [], want: [["D.xml", "/p/x.xml", true]] },
        ]
    }
    function test_local_list(d) {
        var list = Rules.buildLocalList(d.defaults, d.address, d.users)
        compare(list.length, d.want.length)
        for (var i = 0; i < list.length; ++i) {
            compare(list[i].name, d.want[i][0], "name " + i)
            compare(list[i].folder, d.want[i][1], "folder " + i)
            compare(list[i].isDefault, d.want[i][2], "default " + i)
            compare(list[i].cloud, 0)
        }
    }

    function test_cloud_list() {
        var list = Rules.buildCloudList(["c.xml", ""], ["l.xml", "c.xml"])
        compare(list.map(function (e) { return e.name + ":" + e.cloud }), ["c.xml:1", "l.xml:0", "c.xml:0"])
    }

    function test_save_enabled_data() {
        return [
            { tag: "all three", n: "A", c: "C", l: "L", ok: true },
            { tag: "no lens", n: "A", c: "C", l: "", ok: false },
            { tag: "no name", n: "", c: "C", l: "L", ok: false },
        ]
    }
    function test_save_enabled(d) { compare(Rules.saveEnabled(d.n, d.c, d.l), d.ok) }

    function test_local_buttons_data() {
        var user = { name: "U.xml", cloud: 0, folder: "", isDefault: false }
        var def = { name: "U.xml", cloud: 0, folder: "/fw/P.xml", isDefault: true }
        return [
            { tag: "connected, user entry", c: true, e: user, want: [true, true, true, true, true, true, true] },
            { tag: "connected, values not all read: nothing saves", c: true, e: user, k: false,
              want: [true, true, false, true, true, false, false] },
            { tag: "connected, default entry", c: true, e: def, want: [true, true, true, true, false, true, false] },
            { tag: "connected, nothing selected", c: true, e: null, want: [true, true, true, false, false, true, false] },
            { tag: "disconnected, user entry: delete still acts", c: false, e: user, want: [false, false, false, false, true, false, false] },
            { tag: "disconnected, default entry", c: false, e: def, want: [false, false, false, false, false, false, false] },
        ]
    }
    function test_local_buttons(d) {
        var b = Rules.localButtons(d.c, d.e, d.k !== undefined ? d.k : true)
        compare([b.refresh, b.importFile, b.exportFile, b.load, b.remove, b.create, b.overwrite], d.want)
    }

    function test_transfer_data() {
        return [
            { tag: "local, new on cloud", e: { name: "a.xml", cloud: 0 }, label: "UPLOAD", over: false },
            { tag: "local, on cloud too", e: { name: "b.xml", cloud: 0 }, label: "UPLOAD", over: true },
            { tag: "cloud, new here", e: { name: "b.xml", cloud: 1 }, label: "DOWNLOAD", over: false },
            { tag: "cloud, here too", e: { name: "a.xml", cloud: 1 }, label: "DOWNLOAD", over: true },
        ]
    }
    function test_transfer(d) {
        var t = Rules.transfer(d.e, ["b.xml"], ["a.xml"])
        compare(t.label, d.label)
        compare(t.overwrite, d.over)
        verify(t.enabled)
        verify(!Rules.transfer(null, [], []).enabled)
    }

    function test_predefined() {
        var names = ["wu_Alpha7_24mm.xml", "wu_Alpha7_50mm.xml", "wu_R5_35mm.xml"]
        compare(Rules.cameras(names), ["Alpha7", "R5"])
        compare(Rules.lenses(names, "Alpha7"), ["24mm", "50mm"])
        compare(Rules.lenses(names, "R5"), ["35mm"])
        compare(Rules.predefinedFor(names, "Alpha7", "50mm"), "wu_Alpha7_50mm.xml")
        compare(Rules.predefinedFor(names, "R5", "50mm"), "")
    }
}
