#pragma once

#include "session/TelemetryGroup.h"

#include <QString>

struct BatteryValues
{
    int raw = 0;
    double volts = 0;
    bool good = false;
    QString text;
    bool operator==(const BatteryValues &o) const
    {
        return raw == o.raw && volts == o.volts && good == o.good && text == o.text;
    }
};

// The battery as the status frames report it: the raw value (volts, or
// millivolts above 1000), the voltage, whether the gimbal calls it good, and
// the number the status bar shows ("-.---" for 5 V or less).
class BatteryTelemetry : public TelemetryFrame<BatteryValues>
{
    Q_OBJECT
    Q_PROPERTY(int raw READ raw NOTIFY changed)
    Q_PROPERTY(double volts READ volts NOTIFY changed)
    Q_PROPERTY(bool good READ good NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    using Values = BatteryValues;
    using TelemetryFrame::TelemetryFrame;

    // One rule for the window and the command line. The raw value is volts,
    // or millivolts above 1000.
    static double voltsOf(double raw);
    // The voltage as shown, to two decimals; -1 for no reading (5 V or less,
    // which an unpowered or unreporting board gives).
    static double shownVolts(double raw);
    // The shown voltage without trailing zeros, "-.---" for no reading.
    static QString textOf(double raw);

    int raw() const { return m_values.raw; }
    double volts() const { return m_values.volts; }
    bool good() const { return m_values.good; }
    QString text() const { return m_values.text; }
};
