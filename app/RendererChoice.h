#pragma once

#include <QString>

// Picks Qt Quick's scene graph backend before the first window exists. On a
// machine whose OpenGL is a software rasteriser (Mesa's llvmpipe, softpipe,
// swrast) the OpenGL renderer redraws the whole window per frame on the CPU,
// many times dearer than Qt Quick's own software renderer, which repaints only
// what changed; there, and where no OpenGL context can be made at all, the
// software renderer is used. A backend the user chose (QT_QUICK_BACKEND) wins.
class RendererChoice
{
public:
    // True when the renderer name is one of Mesa's software rasterisers.
    static bool isSoftwareRasteriser(const QString &glRenderer);
    // Applies the choice; returns the OpenGL renderer name found ("" when none).
    static QString apply();
};
