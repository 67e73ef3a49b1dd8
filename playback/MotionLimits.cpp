/*
 * Checks tilt, roll and pan in that order and stops at the first that fails, so the reason names
 * one axis. The limits themselves are allowed.
 */
#include "playback/MotionLimits.h"

#include <cmath>

namespace {

bool within(const char *axis, const QString &text, double limit, QString *why)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        *why = QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(axis), text.left(40));
        return false;
    }
    if (v < -limit || v > limit) {
        *why = QStringLiteral("%1 %2° is outside -%3° to %3°").arg(QLatin1String(axis), text.left(40)).arg(limit);
        return false;
    }
    return true;
}

} // namespace

bool MotionLimits::check(const QString &tilt, const QString &roll, const QString &pan, QString *why)
{
    return within("tilt", tilt, kTiltMax, why) && within("roll", roll, kRollMax, why)
        && within("pan", pan, kPanMax, why);
}
