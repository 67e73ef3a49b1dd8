#include "app/DeferredQuit.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {
// A frame is written within a few milliseconds of leaving the queue; looking
// this often costs nothing in the short time a close takes.
constexpr int kCheckMs = 2;
} // namespace

DeferredQuit::DeferredQuit(std::function<bool()> sent, QObject *parent)
    : QObject(parent)
    , m_sent(std::move(sent))
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kCheckMs);
    connect(m_timer, &QTimer::timeout, this, &DeferredQuit::check);
}

void DeferredQuit::quitWhenSent()
{
    if (m_timer->isActive())
        return;
    m_since.start();
    // Checked from the event loop, not here: the frames the close sequence
    // just queued have not been handed to the links yet.
    m_timer->start();
}

bool DeferredQuit::isPending() const
{
    return m_timer->isActive();
}

void DeferredQuit::check()
{
    if (!std::exchange(m_leaving, true)) {
        emit leaving();
        // Frames queued by what went away are looked for on the next tick.
        return;
    }
    if ((m_sent && !m_sent()) && m_since.elapsed() < m_limitMs)
        return;
    m_timer->stop();
    QCoreApplication::quit();
}
