import QtQuick 2.15
import QtTest 1.2
import "qrc:/Helper"
import "qrc:/Helper/Layout.js" as Layout

TestCase {
    name: "LayoutUnits"

    V_LayoutInfor { id: layoutInfor }

    function test_units_data() {
        return [
            { tag: "1000x750", w: 1000, h: 750, h1: 41.6667, w1: 39.0625, h2: 30.0926, h3: 25.5787 },
            { tag: "1280x960", w: 1280, h: 960, h1: 53.3333, w1: 50.0, h2: 38.5185, h3: 32.7407 },
            { tag: "minimum 720x540", w: 720, h: 540, h1: 30.0, w1: 28.125, h2: 21.6667, h3: 18.4167 }
        ]
    }
    function test_units(row) {
        layoutInfor._window_width = row.w
        layoutInfor._window_height = row.h
        fuzzyCompare(layoutInfor._height_unit_lv1, row.h1, 0.001)
        fuzzyCompare(layoutInfor._width_unit_lv1, row.w1, 0.001)
        fuzzyCompare(layoutInfor._height_unit_lv2, row.h2, 0.001)
        fuzzyCompare(layoutInfor._width_unit_lv2, row.w1, 0.001)
        fuzzyCompare(layoutInfor._height_unit_lv3, row.h3, 0.001)
        fuzzyCompare(layoutInfor._width_unit_lv3, row.w1, 0.001)
        fuzzyCompare(layoutInfor.dialog_font_size, row.h2 * 0.5, 0.001)
    }

    function test_dialog_sizes_data() {
        return [
            { tag: "confirm", h: "_dialog_confirm_height", w: "_dialog_confirm_width", rows: 4, cols: 8.5 },
            { tag: "password", h: "_dialog_password_height", w: "_dialog_password_width", rows: 8, cols: 10 },
            { tag: "calibration", h: "_dialog_calib_height", w: "_dialog_calib_width", rows: 5, cols: 9 },
            { tag: "input", h: "_dialog_input_height", w: "_dialog_input_width", rows: 5, cols: 10 },
            { tag: "new profile", h: "_dialog_newprofile_height", w: "_dialog_newprofile_width", rows: 8, cols: 9 },
            { tag: "profile load", h: "_dialog_profileload_height", w: "_dialog_profileload_width", rows: 5, cols: 9 },
            { tag: "manual accel", h: "_dialog_manual_accel_height", w: "_dialog_manual_accel_width", rows: 7, cols: 14 },
            { tag: "information", h: "_dialog_infor_height", w: "_dialog_infor_width", rows: 9, cols: 9 }
        ]
    }
    function test_dialog_sizes(row) {
        layoutInfor._window_width = 1000
        layoutInfor._window_height = 750
        fuzzyCompare(layoutInfor[row.h], 41.6667 * row.rows, 0.01)
        fuzzyCompare(layoutInfor[row.w], 39.0625 * row.cols, 0.01)
    }

    function test_placement() {
        var p = Layout.placement(900, 1000, 750)
        compare(p.x, 300)
        compare(p.y, 75)
    }
}
