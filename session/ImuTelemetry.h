/*
 * Keeps the latest raw IMU frame as one comparable value and offers its fields to Qt as read-only
 * properties. GimbalSession::handleRawImu builds a whole ImuValues and passes it to update(); the
 * getters then read from the stored frame. The properties share a single changed signal, so a
 * binding on one field is re-evaluated when another field changes.
 */
#pragma once

#include "session/TelemetryGroup.h"

// Member order matters: handleRawImu fills this from a plain braced list, and two swapped int
// members would still compile but show each other's readings.
struct ImuValues
{
    int xacc = 0;
    int yacc = 0;
    int zacc = 0;
    int xgyro = 0;
    int ygyro = 0;
    int zgyro = 0;
    double tiltDelta = 0;
    double rollDelta = 0;
    double panDelta = 0;
    int imuType = 0;
    // Compares every field exactly; a new member has to be added here too, or frames differing
    // only in it count as equal.
    bool operator==(const ImuValues &o) const
    {
        return xacc == o.xacc && yacc == o.yacc && zacc == o.zacc && xgyro == o.xgyro && ygyro == o.ygyro
            && zgyro == o.zgyro && tiltDelta == o.tiltDelta && rollDelta == o.rollDelta && panDelta == o.panDelta
            && imuType == o.imuType;
    }
};

// The raw IMU frame: sensor words, the deviation shown per axis (magnetometer
// words / 100) and the IMU type (1 BMI, 0 ICM).
class ImuTelemetry : public TelemetryFrame<ImuValues>
{
    Q_OBJECT
    Q_PROPERTY(int xacc READ xacc NOTIFY changed)
    Q_PROPERTY(int yacc READ yacc NOTIFY changed)
    Q_PROPERTY(int zacc READ zacc NOTIFY changed)
    Q_PROPERTY(int xgyro READ xgyro NOTIFY changed)
    Q_PROPERTY(int ygyro READ ygyro NOTIFY changed)
    Q_PROPERTY(int zgyro READ zgyro NOTIFY changed)
    Q_PROPERTY(double tiltDelta READ tiltDelta NOTIFY changed)
    Q_PROPERTY(double rollDelta READ rollDelta NOTIFY changed)
    Q_PROPERTY(double panDelta READ panDelta NOTIFY changed)
    Q_PROPERTY(int imuType READ imuType NOTIFY changed)
public:
    using Values = ImuValues;
    using TelemetryFrame::TelemetryFrame;

    int xacc() const { return m_values.xacc; }
    int yacc() const { return m_values.yacc; }
    int zacc() const { return m_values.zacc; }
    int xgyro() const { return m_values.xgyro; }
    int ygyro() const { return m_values.ygyro; }
    int zgyro() const { return m_values.zgyro; }
    double tiltDelta() const { return m_values.tiltDelta; }
    double rollDelta() const { return m_values.rollDelta; }
    double panDelta() const { return m_values.panDelta; }
    int imuType() const { return m_values.imuType; }
};
