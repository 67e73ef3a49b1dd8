/*
 * Moves three axes towards their targets at a limited rate, one step() at a time, and adds a small
 * wander on top. Targets are clamped when they are set and again when the limits change.
 */
#include "sim/MotionModel.h"

#include <QtMath>

void MotionModel::setTarget(Axis axis, double degrees)
{
    m_target[axis] = qBound(m_min[axis], degrees, m_max[axis]);
}

void MotionModel::setLimits(Axis axis, double minDeg, double maxDeg)
{
    if (minDeg > maxDeg)
        qSwap(minDeg, maxDeg);
    m_min[axis] = minDeg;
    m_max[axis] = maxDeg;
    m_target[axis] = qBound(minDeg, m_target[axis], maxDeg);
}

quint16 MotionModel::encoder(Axis axis) const
{
    static const int offsets[3] = {5120, 8192, 1234};
    const int counts = int(std::lround(m_angle[axis] * 16384.0 / 360.0)) + offsets[axis];
    // The second modulo brings negative counts into range: pan at -180 degrees gives -8192 + 1234
    // = -6958, reported as 9426.
    return quint16(((counts % 16384) + 16384) % 16384);
}

void MotionModel::step(double dt, double t)
{
    if (dt <= 0)
        return;
    for (int a = 0; a < 3; ++a) {
        const double before = m_angle[a];
        double goal = m_target[a] + (a == Roll ? m_swing : 0.0);
        if (!m_motorsOn)
            goal = a == Tilt ? qMax(m_min[Tilt], -20.0) : m_held[a]; // unpowered: the camera nods down
        const double maxStep = m_maxRate * dt;
        // The limit works on m_held, without the wander, so the wander never builds up. At 60
        // degrees per second and dt 0.02 an axis moves at most 1.2 degrees.
        m_held[a] += qBound(-maxStep, goal - m_held[a], maxStep);
        // The head never sits perfectly still: a wander of a few hundredths
        // of a degree, different on each axis.
        m_angle[a] = m_held[a] + 0.05 * std::sin(t * (1.3 + 0.7 * a) + a);
        m_rate[a] = (m_angle[a] - before) / dt;
    }
}

// Limits, maximum rate and motor state survive a reset.
void MotionModel::reset()
{
    for (int a = 0; a < 3; ++a) {
        m_angle[a] = 0;
        m_held[a] = 0;
        m_target[a] = 0;
        m_rate[a] = 0;
    }
    m_swing = 0;
}
