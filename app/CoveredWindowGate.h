#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QSocketNotifier;
struct xcb_connection_t;

// Holds back the frames of a window that the application's other windows
// cover completely (the charts window opened over the main window), and draws
// it once when it can be seen again: its items keep changing meanwhile, so
// that frame shows what they would have drawn. Whether it is covered is asked
// of the X server, which knows the stacking order and where each window is;
// elsewhere the window is never taken as covered. Only the application's own
// windows count: another program's may be translucent.
// In a scene: `Window { id: w; CoveredWindowGate { window: w } }`.
class CoveredWindowGate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool covered READ covered NOTIFY coveredChanged)
    // Frames asked for while covered and not drawn.
    Q_PROPERTY(int framesHeld READ framesHeld)
public:
    explicit CoveredWindowGate(QObject *parent = nullptr);
    ~CoveredWindowGate() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool covered() const { return m_covered; }
    int framesHeld() const { return m_framesHeld; }

    static void registerType();

signals:
    void windowChanged();
    void coveredChanged(bool covered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectToServer();
    void disconnectFromServer();
    void readEvents();
    void recheckSoon();
    void recheck();
    bool coveredOnServer();
    void setCovered(bool covered);

    QPointer<QQuickWindow> m_window;
    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    bool m_recheckQueued = false;
    bool m_covered = false;
    bool m_held = false;
    int m_framesHeld = 0;
};
