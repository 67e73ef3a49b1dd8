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

    // The 16:9 formula alone would put x at 300 + 1000 = 1300 > 1280 on a
    // 1280 x 900 desktop; the window stays inside the available area.
    function test_placement_inside_data() {
        return [
            { tag: "1280 x 900", x0: 0, y0: 0, w: 1280, h: 900, win: [1000, 750], x: 280, y: 75 },
            { tag: "1920 x 1080 fits as designed", x0: 0, y0: 0, w: 1920, h: 1080, win: [1000, 750], x: 460, y: 165 },
            { tag: "second screen at 1920", x0: 1920, y0: 0, w: 1280, h: 1024, win: [1000, 750], x: 2200, y: 137 },
            { tag: "panel above the area", x0: 0, y0: 32, w: 1280, h: 864, win: [1000, 750], x: 268, y: 89 },
            { tag: "window larger than the area", x0: 0, y0: 0, w: 800, h: 600, win: [1000, 750], x: 0, y: 0 }
        ]
    }
    function test_placement_inside(row) {
        var p = Layout.placement(row.h, row.win[0], row.win[1], row.x0, row.y0, row.w)
        compare(p.x, row.x)
        compare(p.y, row.y)
        verify(p.x >= row.x0 && p.y >= row.y0)
        if (row.win[0] <= row.w)
            verify(p.x + row.win[0] <= row.x0 + row.w)
    }
}
