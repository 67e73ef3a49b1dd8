#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Confirms the latest checked write: every other interval it asks for the
// value back, in between it compares what the gimbal holds (whole numbers)
// with what was written and writes again until they match. A new write
// replaces the one being confirmed.
class CheckedWrite : public QObject
{
    Q_OBJECT
public:
    // `held` gives the whole value the session holds for a parameter name.
    explicit CheckedWrite(std::function<int(const QString &)> held, QObject *parent = nullptr);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    void start(const QString &name, float value);
    bool isRunning() const { return m_timer.isActive(); }
    QString name() const { return m_name; }

    // One step of the cycle (read back, then compare).
    void step();

signals:
    void readBack(const QString &name);
    void rewrite(const QString &name, float value);
    void confirmed(const QString &name);

private:
    std::function<int(const QString &)> m_held;
    QString m_name;
    int m_whole = 0;
    float m_value = 0;
    int m_phase = 0;
    QTimer m_timer;
};
