#include "app/CoveredWindowGate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>
#include <QtQml>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Replies are the caller's to free.
template <class Reply> std::unique_ptr<Reply, decltype(&std::free)> owned(Reply *reply)
{
    return {reply, &std::free};
}

// The window's ancestor just below the root: the window itself, or the frame
// a window manager put around it. Stacking is among these.
xcb_window_t topLevelOf(xcb_connection_t *c, xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Where a top-level window is on the screen, or nothing when it is not shown.
QRect shownRect(xcb_connection_t *c, xcb_window_t window)
{
    auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return QRect();
    auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry)
        return QRect();
    const int border = 2 * geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
}

} // namespace

CoveredWindowGate::CoveredWindowGate(QObject *parent)
    : QObject(parent)
{
}

CoveredWindowGate::~CoveredWindowGate()
{
    disconnectFromServer();
}

void CoveredWindowGate::registerType()
{
    qmlRegisterType<CoveredWindowGate>("Ostra.Windows", 1, 0, "CoveredWindowGate");
}

void CoveredWindowGate::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    disconnectFromServer();
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        if (window->isVisible())
            connectToServer();
    }
    emit windowChanged();
}

void CoveredWindowGate::connectToServer()
{
    if (m_connection || !m_window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A connection of our own, told of every change of the top-level windows:
    // shown, hidden, moved, raised or lowered.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CoveredWindowGate::readEvents);
    recheckSoon();
}

void CoveredWindowGate::disconnectFromServer()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    setCovered(false);
}

void CoveredWindowGate::readEvents()
{
    bool changed = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        changed = true;
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The display went away: nothing more to learn, draw as usual.
        m_notifier->setEnabled(false);
        setCovered(false);
        return;
    }
    if (changed)
        recheckSoon();
}

void CoveredWindowGate::recheckSoon()
{
    // Once for a burst of changes (a window dragged across the screen).
    if (std::exchange(m_recheckQueued, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_recheckQueued = false;
        recheck();
    });
}

void CoveredWindowGate::recheck()
{
    if (!m_connection || !m_window)
        return;
    setCovered(m_window->isVisible() && coveredOnServer());
    // The replies may have brought events with them, which no longer wake the notifier.
    readEvents();
}

bool CoveredWindowGate::coveredOnServer()
{
    xcb_connection_t *c = m_connection;
    // A window the server does not know yet is taken as not covered; its
    // showing brings another check.
    const xcb_window_t mine = topLevelOf(c, xcb_window_t(m_window->winId()));
    QSet<xcb_window_t> others;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w != m_window && w->isVisible() && w->handle())
            others.insert(topLevelOf(c, xcb_window_t(w->winId())));
    }
    others.remove(XCB_WINDOW_NONE);
    others.remove(mine);
    if (mine == XCB_WINDOW_NONE || others.isEmpty())
        return false;
    const QRect mineRect = shownRect(c, mine);
    if (mineRect.isEmpty())
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return false;
    // Bottom first: whatever follows ours is above it.
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int i = 0;
    while (i < count && children[i] != mine)
        ++i;
    QRegion uncovered(mineRect);
    for (++i; i < count && !uncovered.isEmpty(); ++i) {
        if (others.contains(children[i]))
            uncovered -= shownRect(c, children[i]);
    }
    return uncovered.isEmpty();
}

void CoveredWindowGate::setCovered(bool covered)
{
    if (m_covered == covered)
        return;
    m_covered = covered;
    if (!covered && std::exchange(m_held, false) && m_window)
        m_window->update();
    emit coveredChanged(covered);
}

bool CoveredWindowGate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        connectToServer();
        recheckSoon();
        break;
    case QEvent::Hide:
        recheckSoon();
        break;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            disconnectFromServer();
        break;
    case QEvent::UpdateRequest:
        if (m_covered) {
            m_held = true;
            ++m_framesHeld;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
