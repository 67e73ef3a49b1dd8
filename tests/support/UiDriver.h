#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>
#include <functional>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// Drives the running main scene the way a user would: finds items by their
// objectName, reads what they show, clicks them, and evaluates expressions in
// the main scene's own scope (where layoutInfor, timeLapseState and the screens live).
class UiDriver
{
public:
    explicit UiDriver(QQmlApplicationEngine &engine);

    QQuickWindow *window() const { return m_window; }
    bool isValid() const { return m_window != nullptr; }

    // The first item with this objectName, searched through the whole scene
    // (also inside loaders, waiting for the screens made after the first
    // frame); null when there is none.
    QQuickItem *item(const QString &objectName) const;
    // A property of the first item with this objectName (invalid when absent).
    QVariant read(const QString &objectName, const char *property) const;
    // Visible on screen: the item and every parent visible.
    bool isShown(const QString &objectName) const;

    // Evaluates a JavaScript expression in the main scene's scope (once the
    // screens made after the first frame are there).
    QVariant eval(const QString &expression) const;

    // A left click at the centre of an item, delivered to the window once a
    // frame has laid the scene out (see waitForFrame).
    bool click(const QString &objectName);

    // The same click at once, without a frame first: for a control already in
    // place whose effect must land at this very moment (stopping a recording).
    bool clickNow(const QString &objectName);

    // Runs the event loop until the window has drawn one more frame. Positioners
    // and layouts place items at the polish before a frame, so an item that has
    // just been shown may not be where it will be drawn yet; a click or a press
    // sent before that lands on the old place. False when no frame came.
    bool waitForFrame(int timeoutMs = 5000);

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs);

private:
    // The screens past the search splash (the dashboard, the device screen,
    // the dialogs), waited for while they are being made; null in a scene
    // without them.
    QQuickItem *scene() const;

    QQmlApplicationEngine &m_engine;
    QQuickWindow *m_window = nullptr;
};
