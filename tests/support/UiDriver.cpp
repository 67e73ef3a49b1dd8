/*
 * Looks up items in the visual tree by objectName and acts on them through real mouse events or
 * expressions. Lookups try the window's tree first and then the lazily loaded scene, which may run
 * the event loop while it loads. The waits go through waitFor, so timers, network and rendering go
 * on meanwhile, and items may appear or vanish during a call.
 */
#include "support/UiDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Depth first, parent before children, so with duplicate names the first in that order wins.
QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

UiDriver::UiDriver(QQmlApplicationEngine &engine)
    : m_engine(engine)
{
    const auto roots = engine.rootObjects();
    // Only the first root object is considered; if it is no window, m_window stays null and the
    // lookups and clicks fail quietly.
    if (!roots.isEmpty())
        m_window = qobject_cast<QQuickWindow *>(roots.first());
}

QQuickItem *UiDriver::scene() const
{
    if (!m_window)
        return nullptr;
    QQuickItem *loader = findIn(m_window->contentItem(), QStringLiteral("sceneLoader"));
    if (!loader)
        return nullptr;
    // Read anew on each call, because the property changes when loading completes.
    const auto loaded = [loader] { return qvariant_cast<QQuickItem *>(loader->property("item")); };
    // Made in the background after the first frame; a user waits for it too.
    // A closing window has let it go and makes it no more.
    if (!loaded() && !m_window->property("_closing").toBool())
        waitFor([&] { return loaded() != nullptr; }, 30000);
    return loaded();
}

QQuickItem *UiDriver::item(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // Trying the present tree first avoids the wait for items that already exist. A name found
    // nowhere can cost the whole loading wait, up to 30 seconds.
    if (QQuickItem *found = findIn(m_window->contentItem(), objectName))
        return found;
    // Perhaps on a screen that is still being made.
    QQuickItem *made = scene();
    return made ? findIn(made, objectName) : nullptr;
}

QVariant UiDriver::read(const QString &objectName, const char *property) const
{
    QQuickItem *i = item(objectName);
    return i ? i->property(property) : QVariant();
}

bool UiDriver::isShown(const QString &objectName) const
{
    QQuickItem *i = item(objectName);
    if (!i)
        return false;
    // Opacity has to be checked up the chain: an item's own value stays 1 even when a parent is
    // fully transparent.
    for (QQuickItem *p = i; p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() <= 0.0)
            return false;
    }
    return true;
}

QVariant UiDriver::eval(const QString &expression) const
{
    if (!m_window)
        return QVariant();
    // The screens' own scope, where the dashboard and the dialogs live, inside
    // the window's (layoutInfor, _data, mainWindow).
    QQuickItem *made = scene();
    // Names resolve in the loaded scene's context when there is one, otherwise in the window's.
    QQmlExpression e(qmlContext(made ? static_cast<QObject *>(made) : m_window), m_window, expression);
    const QVariant v = e.evaluate();
    if (e.hasError())
        qCritical("UiDriver: %s: %s", qPrintable(expression), qPrintable(e.error().toString()));
    return v;
}

bool UiDriver::click(const QString &objectName)
{
    // An absent item fails here, before any time is spent on a frame.
    if (!item(objectName) || !m_window)
        return false;
    waitForFrame();
    // Looked up again, because the event loop ran meanwhile and may have destroyed or replaced the
    // item.
    QQuickItem *i = item(objectName);
    if (!i)
        return false;
    // The centre is mapped to window coordinates: an unscaled, unrotated 100 by 40 item at (10,
    // 10) is clicked at (60, 30).
    const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool UiDriver::clickNow(const QString &objectName)
{
    QQuickItem *i = item(objectName);
    if (!i || !m_window)
        return false;
    const QPointF centre = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool UiDriver::waitForFrame(int timeoutMs)
{
    if (!m_window || !m_window->isVisible())
        return false;
    bool drawn = false;
    const QMetaObject::Connection c = QObject::connect(m_window, &QQuickWindow::frameSwapped,
                                                       [&drawn] { drawn = true; });
    // Requests a frame, since an idle scene would not draw one by itself; the connection is
    // already in place to see it.
    m_window->update();
    const bool ok = waitFor([&drawn] { return drawn; }, timeoutMs);
    QObject::disconnect(c);
    return ok;
}

bool UiDriver::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}
