#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>

#include <functional>

// Spreads a profile's name/value pairs over time, one pair per interval, then
// confirms them: the load ends only when the gimbal holds every pair (whole
// numbers compared) or after a bounded number of rewrite rounds. Rounds end on
// silence, not on a clock, so answers delayed by a busy event loop never turn
// into a lost value or a success reported too early.
class ProfileWriter : public QObject
{
    Q_OBJECT
public:
    // `held` gives the whole value the session holds for a parameter name;
    // `write` writes one pair and says whether it went out (not while disconnected).
    explicit ProfileWriter(std::function<int(const QString &)> held, std::function<bool(const QString &, float)> write,
                           QObject *parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Silence after which a round of read-backs is judged.
    void setConfirmInterval(int ms) { m_quiet.setInterval(ms); }
    // Read-back rounds before the unconfirmed pairs are given up.
    void setMaxRounds(int rounds) { m_maxRounds = rounds; }
    // Entries 0, 2, 4 ... are names, 1, 3, 5 ... their values.
    void start(const QVariantList &pairs);
    bool isRunning() const { return m_timer.isActive() || m_quiet.isActive(); }

    // One interval: writes the next pair; after the last one the confirmation
    // starts. An unpaired last name or a value that is not a number is passed over.
    void step();
    // A value for this name arrived from the gimbal.
    void received(const QString &name);

signals:
    // Every pair has gone out once.
    void written();
    void readBack(const QString &name);
    void rewrite(const QString &name, float value);
    // Names the gimbal did not take after every round (empty when all did).
    void finished(const QStringList &unconfirmed);

private:
    struct Pair
    {
        QString name;
        float value;
        int whole;
    };
    bool held(const Pair &p) const;
    void confirm();
    void dropHeld();
    void askBack();
    void roundEnded();
    void finish();

    std::function<int(const QString &)> m_held;
    std::function<bool(const QString &, float)> m_write;
    QVariantList m_pairs;
    int m_index = 0;
    QVector<Pair> m_pending;
    int m_round = 0;
    int m_maxRounds = 5;
    QTimer m_timer;
    QTimer m_quiet;
};
