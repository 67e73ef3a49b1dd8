#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantList>

// Spreads a profile's name/value pairs over time, one pair per interval.
class ProfileWriter : public QObject
{
    Q_OBJECT
public:
    explicit ProfileWriter(QObject *parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    // Entries 0, 2, 4 ... are names, 1, 3, 5 ... their values.
    void start(const QVariantList &pairs);
    bool isRunning() const { return m_timer.isActive(); }

    // One interval: offers the next pair, and ends after the last one.
    void step();

signals:
    // A whole pair with a number for its value; an unpaired last name or a
    // value that is not a number is passed over.
    void pairDue(const QString &name, float value);
    void finished();

private:
    QVariantList m_pairs;
    int m_index = 0;
    QTimer m_timer;
};
