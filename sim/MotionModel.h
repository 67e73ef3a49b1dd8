#pragma once

#include <QtGlobal>

// Attitude of the three axes: each moves towards its set-point at a limited
// rate and wanders a little around it, the way a stabilised head does.
class MotionModel
{
public:
    enum Axis {
        Tilt = 0,
        Roll = 1,
        Pan = 2
    };

    // Set-points in degrees; limited to [min, max] of each axis.
    void setTarget(Axis axis, double degrees);
    void setLimits(Axis axis, double minDeg, double maxDeg);
    double target(Axis axis) const { return m_target[axis]; }
    double angle(Axis axis) const { return m_angle[axis]; }
    // Angular rate of the last step, degrees per second.
    double rate(Axis axis) const { return m_rate[axis]; }
    // Set-point minus angle: what the controller reports as the axis delta.
    double delta(Axis axis) const { return m_target[axis] - m_angle[axis]; }
    // Encoder count of an axis: 14 bits per turn plus a mounting offset.
    quint16 encoder(Axis axis) const;

    void setMotorsOn(bool on) { m_motorsOn = on; }
    void setMaxRate(double degPerSecond) { m_maxRate = degPerSecond; }
    // Extra set-point offset used by the roll test swing.
    void setRollSwing(double degrees) { m_swing = degrees; }

    // Advances the model by dt seconds; t is the time since boot in seconds.
    void step(double dt, double t);
    void reset();

private:
    double m_angle[3] = {0, 0, 0};
    double m_held[3] = {0, 0, 0}; // where the motors hold the axis, without the wander
    double m_target[3] = {0, 0, 0};
    double m_rate[3] = {0, 0, 0};
    double m_min[3] = {-90, -45, -180};
    double m_max[3] = {45, 45, 180};
    double m_maxRate = 60.0;
    double m_swing = 0.0;
    bool m_motorsOn = true;
};
