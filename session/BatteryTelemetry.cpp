/*
 * Turns a raw battery reading into volts, then into the rounded number and text for display, each
 * step building on the one before.
 */
#include "session/BatteryTelemetry.h"

#include <QRegularExpression>

#include <cmath>

double BatteryTelemetry::voltsOf(double raw)
{
    return std::lround(raw) > 1000 ? raw / 1000.0 : raw;
}

double BatteryTelemetry::shownVolts(double raw)
{
    if (!std::isfinite(raw))
        return -1;
    const double shown = std::round(voltsOf(raw) * 100.0) / 100.0;
    return shown > 5 ? shown : -1;
}

QString BatteryTelemetry::textOf(double raw)
{
    const double shown = shownVolts(raw);
    if (shown < 0)
        return QStringLiteral("-.---");
    // A raw 12600 gives "12.60" and then "12.6"; "12.00" loses its point too and becomes "12".
    return QString::number(shown, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}
