import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper/ModelCatalogue.js" as Catalogue

TestCase {
    name: "ModelCatalogue"

    function nameAt(position) {
        return position === 0 ? Catalogue.unknownEntry.name : Catalogue.entries[position - 1].name
    }

    function test_model_position_data() {
        return [
            { tag: "0x0A WREN F", code: 0x0A, serial: 0, base: 0, name: "WREN F" },
            { tag: "0x3A serial 140", code: 0x3A, serial: 140, base: 0, name: "WREN U" },
            { tag: "0x3A serial 1", code: 0x3A, serial: 1, base: 0, name: "WREN-Q" },
            { tag: "0x3A other serial", code: 0x3A, serial: 7, base: 0, name: "UNKNOWN" },
            { tag: "0x1F Curlew", code: 0x1F, serial: 0, base: 0, name: "Korvel Curlew" },
            { tag: "0x9F CG T2", code: 0x9F, serial: 0, base: 0, name: "WREN_CG_T2" },
            { tag: "0x03 Plover", code: 0x03, serial: 0, base: 0, name: "UNKNOWN" },
            { tag: "0x12 Fulmar", code: 0x12, serial: 0, base: 0, name: "Korvel Fulmar" },
            { tag: "0x64 Egret PE", code: 0x64, serial: 0, base: 0, name: "Egret PE" },
            { tag: "0x74 Egret 2 axis", code: 0x74, serial: 0, base: 0, name: "Egret_2AXIS" },
            { tag: "0x54 Egret other", code: 0x54, serial: 0, base: 0, name: "UNKNOWN" },
            { tag: "0xAA base 170", code: 0xAA, serial: 0, base: 170, name: "SKUA" },
            { tag: "0xAA base 0", code: 0xAA, serial: 0, base: 0, name: "WREN S" },
            { tag: "0xAA base 3", code: 0xAA, serial: 0, base: 3, name: "UNKNOWN" },
            { tag: "0x9A serial 1", code: 0x9A, serial: 1, base: 0, name: "WREN SM" },
            { tag: "0x9A serial 2", code: 0x9A, serial: 2, base: 0, name: "WREN MR" },
            { tag: "0xEA", code: 0xEA, serial: 0, base: 0, name: "UNKNOWN" },
            { tag: "0x5B Petrel", code: 0x5B, serial: 0, base: 0, name: "Petrel" },
            { tag: "0x4B other Ibis", code: 0x4B, serial: 0, base: 0, name: "UNKNOWN" },
            { tag: "0x0E Nightjar", code: 0x0E, serial: 0, base: 0, name: "Nightjar" },
            { tag: "0x00 nothing", code: 0x00, serial: 0, base: 0, name: "UNKNOWN" }
        ]
    }
    function test_model_position(row) {
        compare(nameAt(Catalogue.getModel(row.code, row.serial, row.base)), row.name)
    }

    // Which links and how many figures each catalogue entry carries.
    function test_catalogue_entries_data() {
        var t = [["WREN SM", "SMP", 2], ["Korvel Dunlin", "", 4], ["Korvel Egret", "SMP", 4], ["Korvel Gannet", "SMP", 4],
                 ["Korvel Fulmar", "SMP", 4], ["WREN F", "SMP", 2], ["WREN U", "SMP", 4], ["Wren Vovez", "P", 4],
                 ["Korvel Avocet", "MP", 3], ["Korvel Curlew", "SMP", 3], ["Ibis", "SMP", 4], ["WREN PE", "SP", 4],
                 ["WREN S", "SMP", 0], ["Egret PE", "SMP", 4], ["LAPWING", "SMP", 4], ["Egret_2AXIS", "SMP", 4],
                 ["KIWI", "SMP", 2], ["SKUA", "", 0], ["WREN WE", "SMP", 0], ["Ibis_2AXIS", "SP", 0], ["MERLIN", "SMP", 0],
                 ["WREN-Q", "", 0], ["JACANA", "SMP", 2], ["WREN LR", "SMP", 2], ["WREN SC", "", 2], ["WREN MR", "", 2],
                 ["Petrel", "", 2], ["OSPREY", "", 2], ["WREN_CG_T2", "", 2], ["Nightjar", "", 2]]
        return t.map(function (r, i) { return { tag: (i + 1) + " " + r[0], pos: i + 1, name: r[0], links: r[1], figures: r[2] } })
    }
    function test_catalogue_entries(row) {
        compare(Catalogue.entries.length, 30)
        var e = Catalogue.viewEntry(Catalogue.entries[row.pos - 1], "https://maker.example/")
        compare(e.name, row.name)
        compare(e.spec_link !== "", row.links.indexOf("S") >= 0)
        compare(e.manual_link !== "", row.links.indexOf("M") >= 0)
        compare(e.support_link !== "", row.links.indexOf("P") >= 0)
        var figures = [e.key_1, e.key_2, e.key_3, e.key_4].filter(function (k) { return k !== "" }).length
        compare(figures, row.figures)
        compare(e._new, row.pos >= 21 && row.pos !== 22)
        verify(e.des.charAt(0) === "\n", "descriptions start with a blank line")
        if (e.spec_link !== "")
            verify(e.spec_link.indexOf("https://maker.example/") >= 0 && e.spec_link.indexOf(">Online specification<") > 0)
    }

    function test_unknown_entry() {
        var e = Catalogue.viewEntry(Catalogue.unknownEntry, "https://maker.example/")
        compare(e.name, "UNKNOWN")
        compare(e.des, "\nNEW GENERATION GIMBAL FROM KORVEL\n\nPlease upgrade to latest version of OstraDesktop to get full support.")
        compare(e.spec_link + e.manual_link + e.support_link, "")
        compare(e.key_1 + e.key_2 + e.key_3 + e.key_4, "")
        verify(e.icon.indexOf("plover") > 0)
    }

    function test_hex_digits_data() {
        return [{ tag: "0x0A", v: 0x0A, hex: "0A", hi: 0, lo: 10 }, { tag: "0x9F", v: 0x9F, hex: "9F", hi: 9, lo: 16 },
                { tag: "0xF3", v: 0xF3, hex: "F3", hi: 16, lo: 3 }, { tag: "0xC1", v: 0xC1, hex: "C1", hi: 12, lo: 1 }]
    }
    function test_hex_digits(row) {
        compare(Catalogue.toHex(row.v), row.hex)
        compare(Catalogue.converStr_Int(row.hex.charAt(0)), row.hi)
        compare(Catalogue.converStr_Int(row.hex.charAt(1)), row.lo)
    }
}
