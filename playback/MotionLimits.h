#pragma once

#include <QString>

// The angles a recorded sample may ask the gimbal for: an attitude's pitch
// (tilt) lies within ±90°, its roll and yaw (pan) within ±180°. A sample
// outside them did not come from a recording of this gimbal, and the tilt of
// a control command would wrap round instead (300° goes out as 44°).
class MotionLimits
{
public:
    static constexpr double kTiltMax = 90.0;
    static constexpr double kRollMax = 180.0;
    static constexpr double kPanMax = 180.0;

    // True when the three texts are numbers within the limits; otherwise
    // false with the reason (which axis, which value).
    static bool check(const QString &tilt, const QString &roll, const QString &pan, QString *why);
};
