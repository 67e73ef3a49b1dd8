#include "app/SweepPainterNode.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

SweepPainterNode::SweepPainterNode(QQuickWindow *window)
    : m_window(window)
{
}

void SweepPainterNode::reset(int columns, const QColor &color)
{
    m_columns.fill(Column(), columns);
    m_color = color;
    m_rect = QRectF();
    markDirty(QSGNode::DirtyMaterial);
}

void SweepPainterNode::setColumn(int x, int top, int bottom)
{
    if (x < 0 || x >= m_columns.size())
        return;
    m_columns[x] = {top, bottom};
    // What the renderer repaints when a column is added: the columns' bounds
    // only, so a quiet series costs a thin band rather than the whole chart.
    m_rect |= QRectF(x, top, 1, bottom - top + 1);
}

void SweepPainterNode::changed()
{
    markDirty(QSGNode::DirtyMaterial);
}

void SweepPainterNode::render(const RenderState *state)
{
    auto *painter = static_cast<QPainter *>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter)
        return;
    // The clip is in window pixels, the columns in the item's own.
    if (const QRegion *clip = state->clipRegion())
        painter->setClipRegion(*clip, Qt::IntersectClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    for (int x = 0; x < m_columns.size(); ++x) {
        const Column &c = m_columns[x];
        if (c.top <= c.bottom)
            painter->fillRect(x, c.top, 1, c.bottom - c.top + 1, m_color);
    }
}
