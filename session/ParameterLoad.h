#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

// What one full read of the gimbal's parameters has received and what it
// still lacks. A list answer or a name-by-name pass fills it; the indexes
// still missing after either are asked for by name again, in a bounded number
// of passes, and the read is complete only when every index has answered.
// The gimbal lists its values in index order, so an index skipped by the list
// is asked for by name as soon as a later one arrives, while the list goes
// on; the list is taken as ended after a silence of a few of its own gaps.
// Nothing is asked while the gimbal is not connected (the load is paused).
class ParameterLoad : public QObject
{
    Q_OBJECT
public:
    explicit ParameterLoad(QObject *parent = nullptr);

    // Longest silence after which a list answer is taken as ended (the request interval).
    void setListQuietMs(int ms) { m_quietMaxMs = ms; }
    // Name-by-name passes over what is missing before the read is given up.
    void setMaxPasses(int passes) { m_maxPasses = passes; }

    // A list request went out; `knownCount` (0 when unknown) until values say otherwise.
    void beginList(int knownCount);
    // A name-by-name read of indexes 0 .. count - 1 starts.
    void beginByName(int count);
    void stop();

    // Every accepted value.
    void received(int index, int count);
    // The name-by-name reader has nothing queued and nothing outstanding.
    void readerRanOut();
    // The gimbal is connected (the load may ask) or not (it waits).
    void setActive(bool active);

    bool isRunning() const { return m_phase != Phase::Idle; }
    bool isListing() const { return m_phase == Phase::Listing; }
    bool isActive() const { return m_active; }
    int receivedCount() const;
    // This read has a value for `index`.
    bool has(int index) const { return index >= 0 && index < m_have.size() && m_have.at(index); }
    int expectedCount() const { return m_expected; }
    QVector<int> missing() const;

signals:
    // Read these names (those not being read already).
    void askByName(const QVector<int> &indexes);
    void progressChanged(int received, int expected);
    void completed();
    void failed(const QVector<int> &missing);

private:
    enum class Phase {
        Idle,
        Listing,
        Asking
    };
    void listEnded();
    void nextPass();
    bool allReceived() const;
    void complete();
    void fail();
    void listAnswer(int index);
    void restartQuiet();

    Phase m_phase = Phase::Idle;
    bool m_active = false;
    bool m_listEndPending = false;
    bool m_countFixed = false;
    int m_expected = 0;
    int m_passes = 0;
    int m_maxPasses = 3;
    QVector<bool> m_have;
    QTimer m_quiet;
    int m_quietMaxMs = 500;
    // The list as it streams: its highest index so far, when that came and
    // the longest gap between two of its answers.
    int m_listLast = -1;
    qint64 m_listGapMs = -1;
    QElapsedTimer m_listClock;
};
