#pragma once

#include <QObject>

class QTimer;

// Quits the application a given time after the screens ask for it. A wall
// clock timer: Qt Quick's own timers follow the render loop's animation clock,
// which runs slow while frames are slow.
class DeferredQuit : public QObject
{
    Q_OBJECT
public:
    explicit DeferredQuit(QObject *parent = nullptr);

    Q_INVOKABLE void quitAfter(int ms);
    bool isPending() const;

private:
    QTimer *m_timer;
};
