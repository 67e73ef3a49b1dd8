#include "session/ParamRequestQueue.h"

#include "session/ParameterTable.h"

#include <limits>

namespace {

// How soon to look again at requests that wait for the wire, in case no sent
// frame says it is free (sending switched off, frames dropped on the way out).
constexpr int kWireRecheckMs = 10;

} // namespace

ParamRequestQueue::ParamRequestQueue(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ParamRequestQueue::onTimer);
}

void ParamRequestQueue::clear()
{
    m_queue.clear();
    m_open.clear();
    m_running = false;
    m_timer.stop();
}

bool ParamRequestQueue::has(const QString &name) const
{
    if (m_queue.contains(name))
        return true;
    for (const Open &open : m_open)
        if (open.name == name)
            return true;
    return false;
}

void ParamRequestQueue::send(Open &open)
{
    ++open.sends;
    open.order = ++m_order;
    open.again = false;
    open.dueMs = m_clock.elapsed() + m_timeoutMs;
    const QString name = open.name;
    if (open.sends >= maxSends()) {
        // The last request is out; its answer still counts if it comes.
        m_open.removeAt(int(&open - m_open.data()));
        ++m_abandoned;
        emit requestRead(name);
        emit gaveUp(name);
        return;
    }
    emit requestRead(name);
}

void ParamRequestQueue::pump()
{
    if (m_paused || m_pumping)
        return;
    m_pumping = true;
    if (!m_queue.isEmpty() || !m_open.isEmpty())
        m_running = true;
    while (wireFree()) {
        // What was lost goes first, oldest first: the read ends sooner.
        int again = -1;
        for (int i = 0; i < m_open.size(); ++i)
            if (m_open.at(i).again && (again < 0 || m_open.at(i).order < m_open.at(again).order))
                again = i;
        if (again >= 0) {
            send(m_open[again]);
            continue;
        }
        if (m_open.size() >= m_window || m_queue.isEmpty())
            break;
        Open open;
        open.name = m_queue.takeFirst();
        open.index = ParameterTable::indexOf(open.name);
        if (open.index >= 0 && m_alreadyHeld && m_alreadyHeld(open.index))
            continue;
        m_open.append(open);
        send(m_open.last());
    }
    m_pumping = false;
    armTimer();
    if (m_running && m_queue.isEmpty() && m_open.isEmpty()) {
        m_running = false;
        emit ranOut();
    }
}

bool ParamRequestQueue::answer(int index)
{
    if (index < 0)
        return false;
    int at = -1;
    for (int i = 0; i < m_open.size(); ++i)
        if (m_open.at(i).index == index && (at < 0 || m_open.at(i).order < m_open.at(at).order))
            at = i;
    if (at < 0)
        return false;
    const quint64 order = m_open.at(at).order;
    m_open.removeAt(at);
    // Answers come in the order of the requests: whatever was asked before
    // this one and is still open was lost on the way.
    for (Open &open : m_open)
        if (!open.again && open.order < order)
            open.again = true;
    pump();
    return true;
}

void ParamRequestQueue::timeoutElapsed()
{
    for (Open &open : m_open)
        open.again = true;
    pump();
}

void ParamRequestQueue::onTimer()
{
    const qint64 now = m_clock.elapsed();
    for (Open &open : m_open)
        if (!open.again && open.dueMs <= now)
            open.again = true;
    pump();
}

void ParamRequestQueue::armTimer()
{
    if (m_paused) {
        m_timer.stop();
        return;
    }
    qint64 next = std::numeric_limits<qint64>::max();
    bool waitsForWire = !m_queue.isEmpty() && m_open.size() < m_window;
    for (const Open &open : qAsConst(m_open)) {
        if (open.again)
            waitsForWire = true;
        else
            next = qMin(next, open.dueMs);
    }
    const qint64 now = m_clock.elapsed();
    if (waitsForWire)
        next = qMin(next, now + kWireRecheckMs);
    if (next == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(qBound<qint64>(0, next - now, std::numeric_limits<int>::max())));
}

void ParamRequestQueue::pause()
{
    m_paused = true;
    m_timer.stop();
}

void ParamRequestQueue::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // A new connection: the open names get their full number of requests again.
    for (Open &open : m_open) {
        open.sends = 0;
        open.again = true;
    }
    pump();
}
