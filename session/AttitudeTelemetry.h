/*
 * Holds the gimbal's three angles as one set of values and offers them as read-only properties
 * that share a single change signal.
 */
#pragma once

#include "session/TelemetryGroup.h"

struct AttitudeValues
{
    double tilt = 0;
    double roll = 0;
    double pan = 0;
    // Compares exactly, so the slightest change in one angle makes two sets differ.
    bool operator==(const AttitudeValues &o) const { return tilt == o.tilt && roll == o.roll && pan == o.pan; }
};

// The gimbal's attitude from ATTITUDE, in degrees.
class AttitudeTelemetry : public TelemetryFrame<AttitudeValues>
{
    Q_OBJECT
    Q_PROPERTY(double tilt READ tilt NOTIFY changed)
    Q_PROPERTY(double roll READ roll NOTIFY changed)
    Q_PROPERTY(double pan READ pan NOTIFY changed)
public:
    using Values = AttitudeValues;
    using TelemetryFrame::TelemetryFrame;

    double tilt() const { return m_values.tilt; }
    double roll() const { return m_values.roll; }
    double pan() const { return m_values.pan; }
};
