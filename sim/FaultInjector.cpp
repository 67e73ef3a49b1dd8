/*
 * Passes each frame through the silent, drop, corrupt and delay stages in that order, then emits
 * it directly or queues it. One single-shot timer serves the queue and is set for its oldest
 * frame.
 */
#include "sim/FaultInjector.h"

FaultInjector::FaultInjector(QObject *parent)
    : QObject(parent)
    , m_random(m_plan.seed)
{
    m_clock.start();
    m_delayTimer.setSingleShot(true);
    m_delayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_delayTimer, &QTimer::timeout, this, &FaultInjector::flushDue);
}

void FaultInjector::setPlan(const FaultPlan &plan)
{
    // Reseeding only on a new seed lets other faults change mid-run without restarting the random
    // sequence.
    const bool reseed = plan.seed != m_plan.seed;
    m_plan = plan;
    if (reseed)
        m_random.seed(plan.seed);
    // Frames still waiting go out at once, ahead of any later frame that is sent undelayed.
    if (m_plan.delayMs <= 0 && !m_pending.isEmpty()) {
        m_delayTimer.stop();
        for (const Pending &p : qAsConst(m_pending))
            emit deliver(p.frame);
        m_pending.clear();
    }
}

void FaultInjector::send(const QByteArray &frame)
{
    if (m_plan.silent || frame.isEmpty()) {
        ++m_dropped;
        return;
    }
    if (m_plan.dropShare > 0 && m_random.generateDouble() < m_plan.dropShare) {
        ++m_dropped;
        return;
    }
    QByteArray out = frame;
    if (m_plan.corruptShare > 0 && m_random.generateDouble() < m_plan.corruptShare && out.size() > 2) {
        // Damage a byte after the start marker so the checksum no longer holds.
        const int at = 1 + int(m_random.bounded(quint32(out.size() - 1)));
        // For 12 bytes the index runs from 1 to 11; XOR with a non-zero value always changes the
        // byte.
        out[at] = char(out.at(at) ^ 0x5A);
        ++m_corrupted;
    }
    if (m_plan.delayMs <= 0) {
        emit deliver(out);
        return;
    }
    m_pending.append({m_clock.elapsed() + m_plan.delayMs, out});
    if (!m_delayTimer.isActive())
        m_delayTimer.start(int(qMax<qint64>(0, m_pending.first().due - m_clock.elapsed())));
}

void FaultInjector::flushDue()
{
    const qint64 now = m_clock.elapsed();
    // Only the head is tested, so a frame queued after the delay was shortened still waits behind
    // older ones.
    while (!m_pending.isEmpty() && m_pending.first().due <= now)
        emit deliver(m_pending.takeFirst().frame);
    if (!m_pending.isEmpty())
        m_delayTimer.start(int(qMax<qint64>(0, m_pending.first().due - now)));
}
