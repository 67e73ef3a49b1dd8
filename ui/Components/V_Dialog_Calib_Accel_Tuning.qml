import QtQuick 2.15

// The accelerometer tuning's calibration: straight to done when nothing was
// applied; ends the tuning on the gimbal before reporting.
V_Dialog_Calib {
    _tuning: true
    _type: "accel"
}
