#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

// Reads parameters by name with several requests in flight. A request goes
// out only when the wire is free (nothing else waiting in the send queue), so
// the reader keeps the send pace and never crowds out other frames. The
// gimbal answers in the order it was asked, so an answer shows that every
// request still open that went out before the answered name was first asked
// was lost: those are asked again at once instead of waiting out their
// interval. An answer that comes late is not such a proof for the requests
// sent after it. Each name is asked at most maxRetries + 3 times (six with
// the default three retries: the first request, one after each silent
// interval, the last one); it is given up when its last request has waited
// its interval too, or a later answer shows that one lost.
class ParamRequestQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultWindow = 8;

    explicit ParamRequestQueue(QObject *parent = nullptr);

    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    void setMaxRetries(int retries) { m_maxRetries = retries; }
    // Requests that may wait for their answers at the same time.
    void setWindow(int requests) { m_window = qMax(1, requests); }
    int window() const { return m_window; }
    // Whether a request may go out now; unset, it always may.
    void setWireFree(std::function<bool()> free) { m_wireFree = std::move(free); }
    // Queued indexes for which this tells true are not asked (a full read
    // that already has their values); unset, every name is asked.
    void setAlreadyHeld(std::function<bool(int)> held) { m_alreadyHeld = std::move(held); }
    // Requests one name may get in one read.
    int maxSends() const { return m_maxRetries + 3; }

    void append(const QString &name) { m_queue.append(name); }
    // Forgets the queue and the requests in flight. Answers still due to
    // them are told apart from the next read's (earlierAnswer).
    void clear();
    // Nothing queued and nothing in flight.
    bool isIdle() const { return m_queue.isEmpty() && m_open.isEmpty(); }
    int inFlight() const { return m_open.size(); }
    // `name` is queued or waits for its answer.
    bool has(const QString &name) const;
    // Names given up since the count was last set.
    int abandonedCount() const { return m_abandoned; }
    void setAbandonedCount(int count) { m_abandoned = count; }

    // Sends what may go now: asks again what is due, then the next queued
    // names while the window has room. With nothing queued and nothing in
    // flight, ranOut() follows.
    void pump();
    // A value for `index` arrived. True when it answered a request in flight.
    bool answer(int index);
    // A value for `index` that answers a request made before the last
    // clear(), not one of this read's: the call takes it off the books.
    bool earlierAnswer(int index);
    // Every request in flight has waited one silent interval.
    void timeoutElapsed();

    // While paused nothing is asked; resuming asks the open names afresh.
    void pause();
    void resume();
    // Asks again after a pause with the counts where they stood: the same
    // connection, its heartbeats only late.
    void carryOn();
    bool isPaused() const { return m_paused; }

signals:
    void requestRead(const QString &name);
    void gaveUp(const QString &name);
    // Nothing queued and nothing in flight any more.
    void ranOut();

private:
    struct Open
    {
        QString name;
        int index = -1;
        int sends = 0;      // requests so far
        quint64 order = 0;  // when its last request went out, among all requests
        qint64 dueMs = 0;   // end of the silent interval of its last request
        bool again = false; // waits to be asked again
    };
    // Requests of one index whose answers may still come.
    struct Unanswered
    {
        int count = 0;
        quint64 firstOrder = 0; // the earliest of them
        qint64 untilMs = 0;     // after this, one still missing is taken as lost
    };
    bool wireFree() const { return !m_wireFree || m_wireFree(); }
    void send(Open &open);
    // The request of m_open[at] went unanswered: ask again, or give the name
    // up after its last. False when it was given up (and removed).
    bool missed(int at);
    void armTimer();
    void onTimer();

    QStringList m_queue;
    QVector<Open> m_open;
    QHash<int, Unanswered> m_unanswered; // this read's, by index
    QHash<int, Unanswered> m_earlier;    // those of reads before the last clear()
    std::function<bool()> m_wireFree;
    std::function<bool(int)> m_alreadyHeld;
    quint64 m_order = 0;
    int m_timeoutMs = 500;
    int m_window = kDefaultWindow;
    int m_maxRetries = 3;
    int m_abandoned = 1;
    bool m_paused = false;
    bool m_pumping = false;
    bool m_running = false; // has had work since it last ran out
    QElapsedTimer m_clock;
    QTimer m_timer;
};
