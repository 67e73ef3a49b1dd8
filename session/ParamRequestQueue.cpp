#include "session/ParamRequestQueue.h"

#include "session/ParameterTable.h"

ParamRequestQueue::ParamRequestQueue(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &ParamRequestQueue::timeoutElapsed);
}

void ParamRequestQueue::setTimeout(int ms)
{
    m_timer.setInterval(ms);
}

void ParamRequestQueue::clear()
{
    m_queue.clear();
    m_waiting = false;
    m_timer.stop();
}

void ParamRequestQueue::ask(const QString &name)
{
    m_current = name;
    m_waiting = true;
    m_retryCount = 0;
    if (m_paused)
        return; // asked when resumed
    emit requestRead(name);
    m_timer.start();
}

void ParamRequestQueue::askHead()
{
    if (m_queue.isEmpty())
        return;
    ask(m_queue.takeFirst());
}

void ParamRequestQueue::next()
{
    if (m_queue.isEmpty()) {
        m_waiting = false;
        m_timer.stop();
        emit ranOut();
        return;
    }
    ask(m_queue.takeFirst());
}

bool ParamRequestQueue::answer(int index)
{
    if (!m_waiting || index < 0 || index != ParameterTable::indexOf(m_current))
        return false;
    m_waiting = false;
    next();
    return true;
}

void ParamRequestQueue::timeoutElapsed()
{
    if (!m_waiting) {
        m_timer.stop();
        return;
    }
    emit requestRead(m_current);
    if (m_retryCount > m_maxRetries) {
        // The last request is out; its answer still counts if it comes.
        const QString lost = m_current;
        m_waiting = false;
        m_timer.stop();
        ++m_abandoned;
        emit gaveUp(lost);
        next();
    } else {
        ++m_retryCount;
    }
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
    if (m_waiting)
        ask(m_current);
    else
        askHead();
}
