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
    // Answers to what was asked so far may still be on their way; they must
    // not pass for answers to the next read's requests.
    const qint64 now = m_clock.elapsed();
    for (auto it = m_earlier.begin(); it != m_earlier.end();) {
        if (it->untilMs <= now)
            it = m_earlier.erase(it);
        else
            ++it;
    }
    for (auto it = m_unanswered.cbegin(); it != m_unanswered.cend(); ++it) {
        if (it->untilMs <= now)
            continue;
        Unanswered &earlier = m_earlier[it.key()];
        earlier.count += it->count;
        earlier.untilMs = qMax(earlier.untilMs, it->untilMs);
    }
    m_unanswered.clear();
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
    if (open.index >= 0) {
        Unanswered &u = m_unanswered[open.index];
        if (u.count == 0)
            u.firstOrder = open.order;
        ++u.count;
        // An answer later than two more intervals is not looked for.
        u.untilMs = open.dueMs + 2 * m_timeoutMs;
    }
    emit requestRead(open.name);
}

bool ParamRequestQueue::missed(int at)
{
    Open &open = m_open[at];
    if (open.sends < maxSends()) {
        open.again = true;
        return true;
    }
    // Its last request went unanswered too; an answer that still comes counts.
    const QString name = open.name;
    m_open.removeAt(at);
    ++m_abandoned;
    emit gaveUp(name);
    return false;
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

bool ParamRequestQueue::earlierAnswer(int index)
{
    auto it = m_earlier.find(index);
    if (it == m_earlier.end())
        return false;
    if (it->untilMs <= m_clock.elapsed()) {
        m_earlier.erase(it);
        return false;
    }
    if (--it->count <= 0)
        m_earlier.erase(it);
    return true;
}

bool ParamRequestQueue::answer(int index)
{
    if (index < 0)
        return false;
    // The answered request is one of this index's unanswered ones, at the
    // earliest the first: only requests older than that are proven lost.
    quint64 answeredFrom = 0;
    auto u = m_unanswered.find(index);
    if (u != m_unanswered.end()) {
        answeredFrom = u->firstOrder;
        if (--u->count <= 0)
            m_unanswered.erase(u);
    }
    int at = -1;
    for (int i = 0; i < m_open.size(); ++i)
        if (m_open.at(i).index == index && (at < 0 || m_open.at(i).order < m_open.at(at).order))
            at = i;
    if (at < 0)
        return false;
    m_open.removeAt(at);
    for (int i = m_open.size() - 1; i >= 0; --i)
        if (!m_open.at(i).again && m_open.at(i).order < answeredFrom)
            missed(i);
    pump();
    return true;
}

void ParamRequestQueue::timeoutElapsed()
{
    for (int i = m_open.size() - 1; i >= 0; --i)
        if (!m_open.at(i).again)
            missed(i);
    pump();
}

void ParamRequestQueue::onTimer()
{
    const qint64 now = m_clock.elapsed();
    for (int i = m_open.size() - 1; i >= 0; --i)
        if (!m_open.at(i).again && m_open.at(i).dueMs <= now)
            missed(i);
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

void ParamRequestQueue::carryOn()
{
    if (!m_paused)
        return;
    m_paused = false;
    pump();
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
