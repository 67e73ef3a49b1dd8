#pragma once

#include "app/SweepSeriesNode.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSGRenderNode>
#include <QVector>

class QQuickWindow;

// One series for the software renderer, which draws no custom geometry: the
// columns kept in an image of their own, painted into the window with one
// copy of the part the renderer repaints (one fill per column made each frame
// cost more than the rest of the chart). Its rectangle is the bounds of the
// columns drawn, which the renderer repaints when one is added.
class SweepPainterNode : public QSGRenderNode, public SweepSeriesNode
{
public:
    explicit SweepPainterNode(QQuickWindow *window);

    QSGNode *node() override { return this; }
    void reset(int columns, const QColor &color) override;
    void setColumn(int x, int top, int bottom) override;
    void changed() override;

    void render(const RenderState *state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    // Never empty: an empty one would stand for the whole window.
    QRectF rect() const override { return m_rect.isEmpty() ? QRectF(0, 0, 1, 1) : m_rect; }

private:
    struct Column
    {
        int top = 0;
        int bottom = -1;
    };
    void paintColumn(int x);
    void rebuildImage();

    QQuickWindow *m_window;
    QVector<Column> m_columns;
    QColor m_color;
    QRectF m_rect;
    // The columns as pixels, rows m_imageTop onwards; null while the rows
    // drawn span more than an image should (then each column is filled).
    QImage m_image;
    int m_imageTop = 0;
};
