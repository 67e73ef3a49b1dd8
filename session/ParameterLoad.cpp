#include "session/ParameterLoad.h"

#include "session/ParameterTable.h"

#include <QtGlobal>

namespace {

// A list is taken as ended after this many of its longest gaps without an
// answer, and never sooner than the floor: taken too early it only costs
// names asked that the list was still bringing.
constexpr int kQuietGaps = 4;
constexpr int kQuietFloorMs = 50;

} // namespace

ParameterLoad::ParameterLoad(QObject *parent)
    : QObject(parent)
    , m_have(ParameterTable::kCount, false)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &ParameterLoad::listEnded);
}

void ParameterLoad::beginList(int knownCount)
{
    m_have.fill(false);
    m_phase = Phase::Listing;
    m_countFixed = false;
    m_expected = qBound(0, knownCount, int(ParameterTable::kCount));
    m_passes = 0;
    m_listEndPending = false;
    m_listLast = -1;
    m_listGapMs = -1;
    m_listClock.invalidate();
    if (m_active)
        restartQuiet();
}

void ParameterLoad::restartQuiet()
{
    // Until the list shows its pace, the whole interval.
    const int ms = m_listGapMs < 0 ? m_quietMaxMs
                                   : int(qBound<qint64>(kQuietFloorMs, kQuietGaps * m_listGapMs, m_quietMaxMs));
    m_quiet.start(ms);
}

void ParameterLoad::listAnswer(int index)
{
    if (index <= m_listLast)
        return; // a late or repeated value: the list's pace is not in it
    if (m_listClock.isValid())
        m_listGapMs = qMax(m_listGapMs, m_listClock.elapsed());
    m_listClock.start();
    QVector<int> skipped;
    for (int i = m_listLast + 1; i < index; ++i)
        if (!m_have.at(i))
            skipped.append(i);
    m_listLast = index;
    if (!skipped.isEmpty() && m_active && m_expected >= 2)
        emit askByName(skipped);
}

void ParameterLoad::beginByName(int count)
{
    m_have.fill(false);
    m_phase = Phase::Asking;
    m_countFixed = true;
    m_expected = qBound(0, count, int(ParameterTable::kCount));
    m_passes = 1;
    m_listEndPending = false;
    m_quiet.stop();
}

void ParameterLoad::stop()
{
    m_phase = Phase::Idle;
    m_quiet.stop();
    m_listEndPending = false;
}

void ParameterLoad::received(int index, int count)
{
    if (index < 0 || index >= m_have.size())
        return;
    m_have[index] = true;
    if (m_phase == Phase::Idle)
        return;
    // A list takes its length from the gimbal; a name-by-name read keeps the
    // names it set out to read.
    if (!m_countFixed)
        m_expected = qMin<int>(count, ParameterTable::kCount);
    emit progressChanged(receivedCount(), m_expected);
    if (allReceived()) {
        complete();
        return;
    }
    if (m_phase == Phase::Listing) {
        listAnswer(index);
        if (index == m_expected - 1)
            listEnded();
        else if (m_active)
            restartQuiet();
    }
}

void ParameterLoad::listEnded()
{
    if (m_phase != Phase::Listing)
        return;
    m_quiet.stop();
    if (!m_active) {
        m_listEndPending = true;
        return;
    }
    m_listEndPending = false;
    // Nothing came back and no count is known from before: there are no names
    // to ask for, so the list stays open for answers that come late.
    if (m_expected < 2)
        return;
    m_phase = Phase::Asking;
    m_countFixed = true;
    nextPass();
}

void ParameterLoad::readerRanOut()
{
    if (m_phase != Phase::Asking)
        return;
    if (allReceived())
        complete();
    else
        nextPass();
}

void ParameterLoad::nextPass()
{
    if (m_passes >= m_maxPasses) {
        fail();
        return;
    }
    ++m_passes;
    emit askByName(missing());
}

void ParameterLoad::setActive(bool active)
{
    m_active = active;
    if (!active) {
        m_quiet.stop();
        return;
    }
    if (m_phase != Phase::Listing)
        return;
    if (m_listEndPending)
        listEnded();
    else
        restartQuiet();
}

int ParameterLoad::receivedCount() const
{
    int n = 0;
    for (int i = 0; i < m_expected; ++i)
        n += m_have.at(i) ? 1 : 0;
    return n;
}

QVector<int> ParameterLoad::missing() const
{
    QVector<int> out;
    for (int i = 0; i < m_expected; ++i)
        if (!m_have.at(i))
            out.append(i);
    return out;
}

bool ParameterLoad::allReceived() const
{
    return m_expected >= 2 && receivedCount() == m_expected;
}

void ParameterLoad::complete()
{
    stop();
    emit completed();
}

void ParameterLoad::fail()
{
    const QVector<int> lost = m_expected >= 2 ? missing() : QVector<int>();
    stop();
    emit failed(lost);
}
