#include "app/RendererChoice.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// Extensions through which an X client renders on the GPU itself.
const char *const kDirectRendering[] = {"DRI3", "DRI2", "NV-GLX"};

} // namespace

bool RendererChoice::softwareFor(const QString &platform, const QStringList &serverExtensions)
{
    if (platform == QLatin1String("xcb")) {
        for (const char *name : kDirectRendering)
            if (serverExtensions.contains(QLatin1String(name)))
                return false;
        return true;
    }
    // Platforms that draw into memory have no GPU to give; the others
    // (Wayland, EGL on a console) say nothing cheap about theirs: Qt's default.
    static const QStringList memoryOnly = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                           QStringLiteral("vnc"), QStringLiteral("linuxfb")};
    return memoryOnly.contains(platform);
}

QStringList RendererChoice::directRenderingExtensions(bool *reached)
{
    if (reached)
        *reached = false;
    // Plain X protocol through libX11, which the platform plugin has loaded
    // already; a connection of its own, closed at once.
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using QueryExtension = int (*)(void *, const char *, int *, int *, int *);
    QLibrary x11(QStringLiteral("X11"), 6);
    const auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
    const auto query = reinterpret_cast<QueryExtension>(x11.resolve("XQueryExtension"));
    QStringList found;
    if (!open || !close || !query)
        return found;
    void *display = open(nullptr);
    if (!display)
        return found;
    if (reached)
        *reached = true;
    for (const char *name : kDirectRendering) {
        int opcode = 0, event = 0, error = 0;
        if (query(display, name, &opcode, &event, &error))
            found.append(QLatin1String(name));
    }
    close(display);
    return found;
}

bool RendererChoice::apply()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        return false;
    const QString platform = QGuiApplication::platformName();
    const QStringList extensions = platform == QLatin1String("xcb") ? directRenderingExtensions() : QStringList();
    if (!softwareFor(platform, extensions))
        return false;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return true;
}
