#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;

// Quits the application once what the close sequence queued has reached the
// wire, and no later: no fixed delay. A bound keeps a link that cannot take
// its bytes (a stalled port) from holding the window open.
class DeferredQuit : public QObject
{
    Q_OBJECT
public:
    // `sent` says whether nothing is left to send (queues empty, links flushed).
    explicit DeferredQuit(std::function<bool()> sent, QObject *parent = nullptr);

    // Longest wait for the bytes (1000 ms).
    void setLimit(int ms) { m_limitMs = ms; }

    Q_INVOKABLE void quitWhenSent();
    bool isPending() const;

signals:
    // Once, at the first look after quitWhenSent(): the frames that were due
    // at once are out, so what the window takes down now blocks only the
    // pause before the next one.
    void leaving();

private:
    void check();

    std::function<bool()> m_sent;
    QTimer *m_timer;
    QElapsedTimer m_since;
    bool m_leaving = false;
    int m_limitMs = 1000;
};
