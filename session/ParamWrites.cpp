/*
 * Tracks parameter writes that wait for their echo, one entry and one single-shot timer per name.
 * started() opens or replaces an entry, and received() closes it as confirmed or refused. A
 * timeout either asks for a resend through a signal or ends the write as failed. Nothing is
 * transmitted here: the receiver of resend() has to do that.
 */
#include "session/ParamWrites.h"

#include "session/ParameterTable.h"

#include <algorithm>

ParamWrites::ParamWrites(QObject *parent)
    : QObject(parent)
{
}

ParamWrites::~ParamWrites() = default;

void ParamWrites::started(const QString &name, float value)
{
    Pending &p = m_pending[name];
    const int whole = ParameterTable::truncate(value);
    if (p.timer) {
        // Writing 5, then 7, then 5 again leaves only 7 in the list: 5 is wanted once more, and an
        // echo of 7 is now the stale one.
        if (p.whole != whole && !p.earlier.contains(p.whole))
            p.earlier.append(p.whole);
        p.earlier.removeAll(whole);
    } else {
        p.timer = std::make_unique<QTimer>();
        p.timer->setSingleShot(true);
        connect(p.timer.get(), &QTimer::timeout, this, [this, name] { waitedInVain(name); });
    }
    p.value = value;
    p.whole = whole;
    p.sends = 1;
    p.order = ++m_order;
    // A write made during a pause is kept without a running timer until resume() sends it again.
    if (!m_paused)
        p.timer->start(m_waitMs);
}

void ParamWrites::received(const QString &name, float value, bool mayRefuse)
{
    auto it = m_pending.find(name);
    if (it == m_pending.end())
        return;
    const int whole = ParameterTable::truncate(value);
    Pending &p = it->second;
    if (whole == p.whole) {
        // Copied first because erasing the entry ends the life of `p`.
        const float written = p.value;
        m_pending.erase(it);
        emit confirmed(name, written);
        return;
    }
    // The echo of a write this one replaced.
    if (p.earlier.removeOne(whole) || !mayRefuse)
        return;
    const float written = p.value;
    m_pending.erase(it);
    emit refused(name, written, value);
}

void ParamWrites::waitedInVain(const QString &name)
{
    auto it = m_pending.find(name);
    if (it == m_pending.end() || m_paused)
        return;
    Pending &p = it->second;
    // The first request counts as a send, so with three resends the fourth silent wait fails the
    // write and reports 4 sends.
    if (p.sends > m_maxResends) {
        const float value = p.value;
        const int sends = p.sends;
        m_pending.erase(it);
        emit failed(name, value, sends);
        return;
    }
    ++p.sends;
    // An echo of an older value can no longer be on its way after a full wait.
    p.earlier.clear();
    p.timer->start(m_waitMs);
    emit resend(name, p.value);
}

QStringList ParamWrites::pendingNames() const
{
    // The map is sorted by name, so the order number restores the sequence of writes; a replaced
    // write moves to the end.
    QVector<QPair<qint64, QString>> byOrder;
    for (const auto &entry : m_pending)
        byOrder.append({entry.second.order, entry.first});
    std::sort(byOrder.begin(), byOrder.end());
    QStringList names;
    for (const auto &entry : byOrder)
        names.append(entry.second);
    return names;
}

void ParamWrites::pause()
{
    m_paused = true;
    for (auto &entry : m_pending)
        entry.second.timer->stop();
}

void ParamWrites::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    for (const QString &name : pendingNames()) {
        Pending &p = m_pending[name];
        // The count starts over, giving each write its full number of resends after the pause.
        p.sends = 1;
        p.earlier.clear();
        p.timer->start(m_waitMs);
        emit resend(name, p.value);
    }
}

QVector<ParamWrites::Write> ParamWrites::takeAll()
{
    QVector<Write> writes;
    for (const QString &name : pendingNames())
        writes.append({name, m_pending[name].value});
    m_pending.clear();
    return writes;
}
