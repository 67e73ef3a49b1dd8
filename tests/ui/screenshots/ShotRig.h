#pragma once

#include "support/UiDriver.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class GimbalSimulator;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class BootloaderFlasher;

// What every area of the pictures program shares: the running application
// and its virtual gimbal, the window sizes, and a picture taken only once the
// screen shows what the picture is named after. A picture whose screen never
// comes is not saved; it is reported, and the program fails.
class ShotRig
{
public:
    ShotRig(QQmlApplicationEngine &engine, GimbalSimulator &sim, BootloaderFlasher *flasher, const QString &out,
            const QList<QSize> &sizes);

    UiDriver &ui() { return m_ui; }
    QQmlApplicationEngine &engine() { return m_engine; }
    GimbalSimulator &sim() { return m_sim; }
    BootloaderFlasher *flasher() const { return m_flasher; }
    const QString &folder() const { return m_out; }
    // The sizes every screen is pictured at, the default size first.
    const QList<QSize> &sizes() const { return m_sizes; }
    static QString tag(const QSize &size);

    // Resizes the window (the main one by default) and waits until its scene
    // has the new size and a frame at that size was drawn.
    bool resize(const QSize &size, QQuickWindow *window = nullptr);

    // Saves <name>.png of the window once `ready` holds and the scene has
    // settled (see settled()), from a frame drawn in that state.
    bool shot(const QString &name, const std::function<bool()> &ready = {}, QQuickWindow *window = nullptr,
              int timeoutMs = 30000);
    // The same picture at every size, <name>-WxH; `prepare` runs after each
    // resize, before the picture waits for `ready`.
    void atEverySize(const QString &name, const std::function<bool()> &ready = {},
                     const std::function<void()> &prepare = {});

    // Clicks a main-menu button once the menu takes clicks (it does not while
    // firmware is written), then waits until the page item is shown and has
    // scaled in.
    bool openPage(const QString &menuButton, const QString &page);
    // Shown and scaled in: the item and all its parents visible, none of them
    // part-way through a scale animation.
    bool shownInFull(const QString &objectName) const;

    // No item part-way through a scale animation (pages, dialogs, the
    // dashboard) and no switch knob on its way, no loader still loading, no parameter-load notice over the
    // status bar.
    bool settled(QQuickWindow *window = nullptr) const;

    // A gimbal connected with every parameter read: its screens show values.
    bool gimbalReady() const;

    // Waits until no change is on its way to the gimbal: pictures of one
    // area do not show what the one before left pending.
    void dismissNotices();

    // Counts a step that did not go as planned, with what was expected.
    bool expect(bool ok, const QString &what);

    int saved() const { return m_saved; }
    const QStringList &failures() const { return m_failures; }

private:
    QQmlApplicationEngine &m_engine;
    UiDriver m_ui;
    GimbalSimulator &m_sim;
    BootloaderFlasher *m_flasher;
    QString m_out;
    QList<QSize> m_sizes;
    int m_saved = 0;
    QStringList m_failures;
};
