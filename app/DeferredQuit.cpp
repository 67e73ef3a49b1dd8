#include "app/DeferredQuit.h"

#include <QCoreApplication>
#include <QTimer>

DeferredQuit::DeferredQuit(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [] { QCoreApplication::quit(); });
}

void DeferredQuit::quitAfter(int ms)
{
    if (!m_timer->isActive())
        m_timer->start(qMax(0, ms));
}

bool DeferredQuit::isPending() const
{
    return m_timer->isActive();
}
