#include "app/RendererChoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

bool RendererChoice::isSoftwareRasteriser(const QString &glRenderer)
{
    const QString r = glRenderer.toLower();
    return r.contains(QLatin1String("llvmpipe")) || r.contains(QLatin1String("softpipe"))
        || r.contains(QLatin1String("swrast")) || r.contains(QLatin1String("software rasterizer"));
}

QString RendererChoice::apply()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        return QString();
    QString renderer;
    QOpenGLContext context;
    if (context.create()) {
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (surface.isValid() && context.makeCurrent(&surface)) {
            const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
            renderer = QString::fromLatin1(name ? name : "");
            context.doneCurrent();
        }
    }
    if (renderer.isEmpty() || isSoftwareRasteriser(renderer))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return renderer;
}
