#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

// The periodic messages the tool asked for, each on its own interval.
class TelemetryStreams : public QObject
{
    Q_OBJECT
public:
    explicit TelemetryStreams(QObject *parent = nullptr);

    // Shortest interval honoured; faster requests are slowed to it.
    static constexpr int MinimumIntervalMs = 10;

    // Starts (interval > 0) or stops the stream of one message id.
    void request(int messageId, int intervalMs);
    void stopAll();
    // 0 when the stream is not running.
    int interval(int messageId) const;
    QList<int> running() const;

signals:
    void due(int messageId);

private:
    QHash<int, QTimer *> m_timers;
};
