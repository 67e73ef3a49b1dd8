#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <map>
#include <memory>

// Confirms every checked parameter write by the gimbal's own echo, each write
// on its own: the gimbal answers a PARAM_SET with the value it now holds.
// An echo of the written value (whole numbers compared) confirms it; an echo
// of another value is a refusal, reported at once; no echo within the wait
// sends the PARAM_SET again, a bounded number of times, and then the write has
// failed. A newer write of the same name replaces the older one; a late echo
// of the older value is then passed over, not taken for a refusal.
class ParamWrites : public QObject
{
    Q_OBJECT
public:
    struct Write
    {
        QString name;
        float value = 0;
    };

    explicit ParamWrites(QObject *parent = nullptr);
    ~ParamWrites() override;

    void setEchoWait(int ms) { m_waitMs = ms; }
    int echoWait() const { return m_waitMs; }
    void setMaxResends(int resends) { m_maxResends = resends; }
    int maxResends() const { return m_maxResends; }

    // The PARAM_SET of `name` with `value` has just gone out.
    void started(const QString &name, float value);
    // A value of `name` arrived from the gimbal. While a read runs its answers
    // carry the value from before a write, so only an equal one counts
    // (`mayRefuse` false).
    void received(const QString &name, float value, bool mayRefuse = true);

    bool isPending(const QString &name) const { return m_pending.count(name) != 0; }
    QStringList pendingNames() const;
    bool isEmpty() const { return m_pending.empty(); }

    // The gimbal is away: nothing is resent and nothing fails meanwhile.
    void pause();
    // The same gimbal is back: every pending write goes out again at once.
    void resume();
    bool isPaused() const { return m_paused; }
    // Forgets every pending write (they were for a gimbal that is gone) and
    // returns them, in the order they were made.
    QVector<Write> takeAll();

signals:
    void resend(const QString &name, float value);
    void confirmed(const QString &name, float value);
    // The gimbal answered with `held` instead of `written`.
    void refused(const QString &name, float written, float held);
    // No echo after every resend.
    void failed(const QString &name, float value, int sends);

private:
    struct Pending
    {
        float value = 0;
        int whole = 0;
        int sends = 1;
        qint64 order = 0;
        // Whole values of replaced writes whose echo may still be on its way.
        QVector<int> earlier;
        std::unique_ptr<QTimer> timer;
    };
    void waitedInVain(const QString &name);

    std::map<QString, Pending> m_pending;
    int m_waitMs = 1000;
    int m_maxResends = 3;
    bool m_paused = false;
    qint64 m_order = 0;
};
