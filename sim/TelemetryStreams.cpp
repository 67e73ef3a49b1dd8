#include "sim/TelemetryStreams.h"

TelemetryStreams::TelemetryStreams(QObject *parent)
    : QObject(parent)
{
}

void TelemetryStreams::request(int messageId, int intervalMs)
{
    QTimer *t = m_timers.value(messageId);
    if (intervalMs <= 0) {
        if (t)
            t->stop();
        return;
    }
    if (!t) {
        t = new QTimer(this);
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this, messageId] { emit due(messageId); });
        m_timers.insert(messageId, t);
    }
    // A repeated request for a running stream keeps its phase: restarting
    // the timer would starve a client that asks more often than the interval.
    const int interval = qMax(MinimumIntervalMs, intervalMs);
    if (t->isActive() && t->interval() == interval)
        return;
    t->start(interval);
}

void TelemetryStreams::stopAll()
{
    for (QTimer *t : qAsConst(m_timers))
        t->stop();
}

int TelemetryStreams::interval(int messageId) const
{
    const QTimer *t = m_timers.value(messageId);
    return t && t->isActive() ? t->interval() : 0;
}

QList<int> TelemetryStreams::running() const
{
    QList<int> out;
    for (auto it = m_timers.constBegin(); it != m_timers.constEnd(); ++it)
        if (it.value()->isActive())
            out << it.key();
    std::sort(out.begin(), out.end());
    return out;
}
