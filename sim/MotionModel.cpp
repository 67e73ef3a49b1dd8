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
            goal = a == Tilt ? qMax(m_min[Tilt], -20.0) : m_angle[a]; // unpowered: the camera nods down
        const double maxStep = m_maxRate * dt;
        const double diff = goal - m_angle[a];
        m_angle[a] += qBound(-maxStep, diff, maxStep);
        // Small wander: a few hundredths of a degree, different per axis.
        m_angle[a] += 0.02 * std::sin(t * (1.3 + a) + a) * dt * 10.0 * 0.1;
        m_rate[a] = (m_angle[a] - before) / dt;
    }
}

void MotionModel::reset()
{
    for (int a = 0; a < 3; ++a) {
        m_angle[a] = 0;
        m_target[a] = 0;
        m_rate[a] = 0;
    }
    m_swing = 0;
}
