#pragma once

#include <QString>
#include <QStringList>

// Picks Qt Quick's scene graph backend before the first window exists. On a
// machine whose OpenGL is a software rasteriser (Mesa's llvmpipe under Xvfb,
// a remote display, a machine without a GPU driver) the OpenGL renderer
// redraws the whole window per frame on the CPU, many times dearer than Qt
// Quick's own software renderer, which repaints only what changed. The choice
// is made from what the X server offers (direct rendering through DRI3 or
// DRI2, or NVIDIA's own GLX) without loading an OpenGL driver or creating a
// context: a probe context would leave the driver and its worker threads in
// the process for the whole run. A backend the user chose (QT_QUICK_BACKEND)
// wins.
class RendererChoice
{
public:
    // True when Qt Quick should use its software renderer on this platform
    // plugin, given the X server's extensions (xcb only).
    static bool softwareFor(const QString &platform, const QStringList &serverExtensions);
    // The extensions above that the display of $DISPLAY has; `reached` tells
    // whether that display answered at all.
    static QStringList directRenderingExtensions(bool *reached = nullptr);
    // Applies the choice; true when the software renderer was chosen.
    static bool apply();
};
