/*
 * Drives the application's windows and saves pictures of them only when the scene is at rest.
 * Every wait is bounded in time, and most steps report a timeout through expect(), which records
 * it and lets the run go on. shot() is the centre: it combines the caller's condition with
 * settled(), which walks the whole item tree for a reason to wait. openPage() and atEverySize()
 * build on the same checks, so a page is opened, resized and pictured under one notion of being
 * ready.
 */
#include "ShotRig.h"

#include "session/Gimbal.h"
#include "session/GimbalParameter.h"
#include "session/GimbalSession.h"

#include <QDeadlineTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

namespace {

// The first reason the scene below `item` is not at rest, or empty.
QString unsettled(QQuickItem *item)
{
    // Not drawn: hidden, scaled to nothing or fully transparent.
    const qreal s = item->scale();
    // Ends the walk for the whole subtree, so loaders, switches and progress bars inside a hidden
    // page do not hold up a picture.
    if (!item->isVisible() || s <= 0.0 || item->opacity() <= 0.0)
        return {};
    // A path view scales its delegates by their place on the path.
    const bool onPath = item->parentItem() && item->parentItem()->inherits("QQuickPathView");
    if (s < 1.0 && !onPath)
        return QStringLiteral("%1 (%2) is scaling (%3)")
            .arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()), QString::number(s));
    // Status 2 is Loader.Loading. A loader that is empty or has failed does not count as busy.
    if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2)
        return QStringLiteral("loader %1 is loading").arg(item->objectName());
    if (item->objectName() == QLatin1String("switchKnob") && item->property("moving").toBool())
        return QStringLiteral("a switch is moving");
    // Reached only when the bar is visible, because hidden items returned above.
    if (item->objectName() == QLatin1String("paramProgressBar"))
        return QStringLiteral("the parameters are loading");
    for (QQuickItem *child : item->childItems()) {
        const QString why = unsettled(child);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

} // namespace

// The engine and simulator are kept as references and must outlive the rig. The flasher may be
// null, and users of it have to check.
ShotRig::ShotRig(QQmlApplicationEngine &engine, GimbalSimulator &sim, BootloaderFlasher *flasher, const QString &out,
                 const QList<QSize> &sizes)
    : m_engine(engine)
    , m_ui(engine)
    , m_sim(sim)
    , m_flasher(flasher)
    , m_out(out)
    , m_sizes(sizes)
{
}

QString ShotRig::tag(const QSize &size)
{
    // A size of 800 by 600 gives -800x600.
    return QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
}

bool ShotRig::resize(const QSize &size, QQuickWindow *window)
{
    QQuickWindow *w = window ? window : m_ui.window();
    if (!w)
        return false;
    w->resize(size);
    // The window system may apply a resize later or not in full, so the content item's size is
    // what counts, not the size asked for.
    const bool sized = UiDriver::waitFor(
        [&] { return w->contentItem()->width() == size.width() && w->contentItem()->height() == size.height(); }, 5000);
    if (!sized)
        return expect(false, QStringLiteral("the window to become %1x%2").arg(size.width()).arg(size.height()));
    m_ui.waitForFrame();
    return true;
}

bool ShotRig::settled(QQuickWindow *window) const
{
    QQuickWindow *w = window ? window : m_ui.window();
    return w && unsettled(w->contentItem()).isEmpty();
}

// Waits for the state, lets a frame pass, and tests the state again. If it broke in between, for
// instance because an animation began, the loop starts over with the time that is left. Only the
// main window has a frame wait here; for another window a plain 50 ms pause takes its place.
bool ShotRig::shot(const QString &name, const std::function<bool()> &ready, QQuickWindow *window, int timeoutMs)
{
    QQuickWindow *w = window ? window : m_ui.window();
    auto state = [&] { return (!ready || ready()) && settled(w); };
    bool ok = false;
    // The state must still hold after a frame drawn in it: the grab is of that frame.
    for (QDeadlineTimer deadline(timeoutMs); !ok && !deadline.hasExpired();) {
        // The deadline can run out between the loop test and this call, so the wait is kept at 1
        // ms or more.
        if (UiDriver::waitFor(state, int(qMax<qint64>(1, deadline.remainingTime()))) && w->isVisible()) {
            bool drawn = true;
            if (w == m_ui.window())
                drawn = m_ui.waitForFrame(2000);
            else
                UiDriver::waitFor([] { return false; }, 50);
            ok = drawn && state();
        }
    }
    if (!ok) {
        // The conditions are tested again here to name the cause. If all of them hold by now, what
        // was missing was a frame drawn while they held.
        const QString why = !w    ? QStringLiteral("no window")
            : (ready && !ready()) ? QStringLiteral("its screen never came")
            : settled(w)          ? QStringLiteral("the window drew no frame")
                                  : unsettled(w->contentItem());
        return expect(false, QStringLiteral("%1: %2").arg(name, why));
    }
    const QString path = m_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!w->grabWindow().save(path))
        return expect(false, QStringLiteral("%1: could not write %2").arg(name, path));
    std::printf("saved %s\n", qPrintable(path));
    std::fflush(stdout);
    ++m_saved;
    return true;
}

// A failed resize or picture at one size is recorded, and the remaining sizes are still tried. The
// window ends at the first size, so the next step starts from there.
void ShotRig::atEverySize(const QString &name, const std::function<bool()> &ready, const std::function<void()> &prepare)
{
    for (const QSize &s : m_sizes) {
        resize(s);
        if (prepare)
            prepare();
        shot(name + tag(s), ready);
    }
    resize(m_sizes.value(0));
}

bool ShotRig::shownInFull(const QString &objectName) const
{
    QQuickItem *item = m_ui.item(objectName);
    // Climbs from the item to the root, because an item at scale 1 inside a page at 0.5 is still
    // only half grown. A missing item skips the loop and gives false.
    for (QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->scale() < 1.0 || i->opacity() <= 0.0)
            return false;
    }
    return item != nullptr;
}

bool ShotRig::gimbalReady() const
{
    return m_ui.eval("Gimbal.connected && Gimbal.paramsReady").toBool();
}

void ShotRig::dismissNotices()
{
    auto *session = qobject_cast<GimbalSession *>(
        m_engine.rootContext()->contextProperty("gimbalSession").value<QObject *>());
    if (session) {
        const QList<GimbalParameter *> params = session->gimbal()->findChildren<GimbalParameter *>();
        // The outcome is not reported: if a write is still pending after 10 seconds, the run
        // simply goes on. The list of parameters is taken once, before the wait.
        UiDriver::waitFor(
            [&] { return std::none_of(params.begin(), params.end(), [](GimbalParameter *p) { return p->writing(); }); },
            10000);
    }
}

bool ShotRig::openPage(const QString &menuButton, const QString &page)
{
    // Writing firmware disables the menu until the flash has ended.
    const bool enabled = UiDriver::waitFor(
        [&] {
            QQuickItem *b = m_ui.item(menuButton);
            return b && b->isVisible() && b->isEnabled();
        },
        120000);
    if (!enabled)
        return expect(false, menuButton + QStringLiteral(" to take clicks"));
    m_ui.click(menuButton);
    // Waits for the whole main window to settle as well as the page, so a caller can click inside
    // the page as soon as this returns true.
    return expect(UiDriver::waitFor([&] { return shownInFull(page) && settled(); }, 20000),
                  QStringLiteral("%1 to open %2").arg(menuButton, page));
}

// Hands its argument back, so a caller can test a step and record its failure in one expression,
// or leave with return expect(false, ...).
bool ShotRig::expect(bool ok, const QString &what)
{
    if (!ok) {
        std::fprintf(stderr, "ui_screenshots: NOT as planned: %s\n", qPrintable(what));
        m_failures << what;
    }
    return ok;
}
