#pragma once

#include "sim/FaultPlan.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

// Sits between the controller and its transports: drops, damages or delays
// outgoing frames as the plan says. Order is kept under delay.
class FaultInjector : public QObject
{
    Q_OBJECT
public:
    explicit FaultInjector(QObject *parent = nullptr);

    void setPlan(const FaultPlan &plan);
    const FaultPlan &plan() const { return m_plan; }
    quint64 droppedCount() const { return m_dropped; }
    quint64 corruptedCount() const { return m_corrupted; }

public slots:
    void send(const QByteArray &frame);

signals:
    void deliver(const QByteArray &frame);

private:
    void flushDue();

    struct Pending
    {
        qint64 due;
        QByteArray frame;
    };
    FaultPlan m_plan;
    QRandomGenerator m_random;
    QList<Pending> m_pending;
    QTimer m_delayTimer;
    QElapsedTimer m_clock;
    quint64 m_dropped = 0;
    quint64 m_corrupted = 0;
};
