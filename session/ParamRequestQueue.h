#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Reads parameters by name, one request outstanding at a time: asks for the
// head of the queue, moves on only when that request is answered, asks again
// after each silent interval and gives the name up after the retries (six
// requests in all with the default three retries).
class ParamRequestQueue : public QObject
{
    Q_OBJECT
public:
    explicit ParamRequestQueue(QObject *parent = nullptr);

    void setTimeout(int ms);
    int timeout() const { return m_timer.interval(); }
    void setMaxRetries(int retries) { m_maxRetries = retries; }

    void append(const QString &name) { m_queue.append(name); }
    // Forgets the queue and the request outstanding.
    void clear();
    bool isEmpty() const { return m_queue.isEmpty(); }
    // A request is waiting for its answer.
    bool isWaiting() const { return m_waiting; }
    bool isTimerActive() const { return m_timer.isActive(); }
    QString current() const { return m_current; }
    // Names given up since the count was last set.
    int abandonedCount() const { return m_abandoned; }
    void setAbandonedCount(int count) { m_abandoned = count; }

    // Asks for the head of the queue (nothing when the queue is empty).
    void askHead();
    // Moves on to the next name whether or not the current one was answered;
    // with nothing queued the read stops and ranOut() follows.
    void next();
    // A value for `index` arrived. Only the answer to the request outstanding
    // moves the read on; anything else (a list answer, a write's echo, a late
    // answer) leaves it waiting. True when it was that answer.
    bool answer(int index);
    // One silent interval of the request outstanding.
    void timeoutElapsed();

    // While paused nothing is asked; resuming asks the outstanding name afresh.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }

signals:
    void requestRead(const QString &name);
    void gaveUp(const QString &name);
    // Nothing queued and nothing outstanding any more.
    void ranOut();

private:
    void ask(const QString &name);

    QStringList m_queue;
    QString m_current;
    bool m_waiting = false;
    bool m_paused = false;
    int m_retryCount = 0;
    int m_maxRetries = 3;
    int m_abandoned = 1;
    QTimer m_timer;
};
