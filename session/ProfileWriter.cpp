/*
 * Sends name/value pairs one per timer tick, then checks which of them were taken. step() writes
 * and collects the sent pairs in m_pending, and the last step leads through confirm() to
 * askBack(). From there the m_quiet timer drives the work: received() drops confirmed pairs and
 * restarts it, and its timeout, roundEnded(), rewrites what is left or gives up. finish() closes
 * the run and reports the names still pending.
 */
#include "session/ProfileWriter.h"

#include "session/ParameterTable.h"

ProfileWriter::ProfileWriter(std::function<int(const QString &)> held,
                             std::function<bool(const QString &, float)> write, QObject *parent)
    : QObject(parent)
    , m_held(std::move(held))
    , m_write(std::move(write))
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &ProfileWriter::step);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(500);
    connect(&m_quiet, &QTimer::timeout, this, &ProfileWriter::roundEnded);
}

void ProfileWriter::start(const QVariantList &pairs)
{
    m_quiet.stop();
    m_pairs = pairs;
    m_index = 0;
    m_pending.clear();
    m_round = 0;
    m_timer.start();
}

void ProfileWriter::step()
{
    if (m_index + 1 < m_pairs.size()) {
        const QString name = m_pairs.at(m_index).toString();
        bool ok = false;
        // A name missing from the table is still written, because m_write() runs before indexOf()
        // in the test below; it just does not become pending.
        const float value = m_pairs.at(m_index + 1).toFloat(&ok);
        // Only names the gimbal has can be confirmed.
        if (ok && !name.isEmpty() && m_write(name, value) && ParameterTable::indexOf(name) >= 0)
            m_pending.append({name, value, ParameterTable::truncate(value)});
    }
    m_index += 2;
    if (m_index < m_pairs.size())
        return;
    m_timer.stop();
    emit written();
    confirm();
}

bool ProfileWriter::held(const Pair &p) const
{
    return m_held(p.name) == p.whole;
}

void ProfileWriter::confirm()
{
    dropHeld();
    if (m_pending.isEmpty()) {
        finish();
        return;
    }
    askBack();
}

void ProfileWriter::dropHeld()
{
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (int i = m_pending.size() - 1; i >= 0; --i)
        if (held(m_pending.at(i)))
            m_pending.remove(i);
}

void ProfileWriter::askBack()
{
    for (const Pair &p : qAsConst(m_pending))
        emit readBack(p.name);
    m_quiet.start();
}

void ProfileWriter::received(const QString &name)
{
    // Values arriving while pairs are still going out are passed over; confirm() looks at the held
    // values itself.
    if (!m_quiet.isActive())
        return;
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).name == name) {
            if (held(m_pending.at(i)))
                m_pending.remove(i);
            break;
        }
    }
    if (m_pending.isEmpty()) {
        finish();
        return;
    }
    // Values still coming in: the round goes on until the link falls silent.
    m_quiet.start();
}

void ProfileWriter::roundEnded()
{
    dropHeld();
    // The count rises only while something is pending. With 5 rounds, rewrites follow the first
    // four silences and the fifth gives up.
    if (m_pending.isEmpty() || ++m_round >= m_maxRounds) {
        finish();
        return;
    }
    // Sent at once, so each rewrite reaches the gimbal before its read-back.
    for (const Pair &p : qAsConst(m_pending))
        emit rewrite(p.name, p.value);
    askBack();
}

void ProfileWriter::finish()
{
    m_quiet.stop();
    QStringList lost;
    for (const Pair &p : qAsConst(m_pending))
        lost.append(p.name);
    m_pending.clear();
    emit finished(lost);
}
