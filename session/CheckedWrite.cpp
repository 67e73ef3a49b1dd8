/*
 * Runs a two-phase cycle on a timer: one tick requests the value, the next compares it and either
 * stops or asks for a rewrite.
 */
#include "session/CheckedWrite.h"

#include "session/ParameterTable.h"

CheckedWrite::CheckedWrite(std::function<int(const QString &)> held, QObject *parent)
    : QObject(parent)
    , m_held(std::move(held))
{
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &CheckedWrite::step);
}

void CheckedWrite::start(const QString &name, float value)
{
    m_name = name;
    m_whole = ParameterTable::truncate(value);
    m_value = value;
    // Starting at phase 0 makes a new write request a fresh value before the first comparison.
    m_phase = 0;
    m_timer.start();
}

void CheckedWrite::step()
{
    if (m_phase == 0) {
        emit readBack(m_name);
        m_phase = 1;
        return;
    }
    m_phase = 0;
    if (m_held(m_name) == m_whole) {
        m_timer.stop();
        emit confirmed(m_name);
    } else {
        // Rewrites carry the value as written, fraction included.
        emit rewrite(m_name, m_value);
    }
}
