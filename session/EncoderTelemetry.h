/*
 * Holds one set of three integer encoder counts and exposes them read-only to QML; the axes share
 * a single changed signal, so a binding on one is evaluated again even when only another axis
 * moved.
 */
#pragma once

#include "session/TelemetryGroup.h"

struct EncoderValues
{
    int tilt = 0;
    int roll = 0;
    int pan = 0;
    bool operator==(const EncoderValues &o) const { return tilt == o.tilt && roll == o.roll && pan == o.pan; }
};

// Motor encoder counts per axis (MOUNT_STATUS, or the gimbal's debug-values
// message).
class EncoderTelemetry : public TelemetryFrame<EncoderValues>
{
    Q_OBJECT
    Q_PROPERTY(int tilt READ tilt NOTIFY changed)
    Q_PROPERTY(int roll READ roll NOTIFY changed)
    Q_PROPERTY(int pan READ pan NOTIFY changed)
public:
    using Values = EncoderValues;
    using TelemetryFrame::TelemetryFrame;

    int tilt() const { return m_values.tilt; }
    int roll() const { return m_values.roll; }
    int pan() const { return m_values.pan; }
};
