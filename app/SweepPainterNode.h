#pragma once

#include "app/SweepSeriesNode.h"

#include <QColor>
#include <QRectF>
#include <QSGRenderNode>
#include <QVector>

class QQuickWindow;

// One series for the software renderer, which draws no custom geometry: the
// columns painted with the window's own painter. Its rectangle is the bounds
// of the columns drawn, which the renderer repaints when one is added.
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
    QQuickWindow *m_window;
    QVector<Column> m_columns;
    QColor m_color;
    QRectF m_rect;
};
