#include "app/SweepPainterNode.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cmath>

namespace {

// Rows above and below the columns drawn so far, so that a series whose
// swing grows a little makes the image again only now and then.
constexpr int kSpareRows = 32;
// Beyond this the columns are filled one by one instead.
constexpr int kMostRows = 4096;

} // namespace

SweepPainterNode::SweepPainterNode(QQuickWindow *window)
    : m_window(window)
{
}

void SweepPainterNode::reset(int columns, const QColor &color)
{
    m_columns.fill(Column(), columns);
    m_color = color;
    m_rect = QRectF();
    m_image = QImage();
    m_imageTop = 0;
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
    paintColumn(x);
}

void SweepPainterNode::paintColumn(int x)
{
    const Column &c = m_columns[x];
    if (c.top > c.bottom && m_image.isNull())
        return;
    if (m_image.isNull() || (c.top <= c.bottom && (c.top < m_imageTop || c.bottom >= m_imageTop + m_image.height()))) {
        rebuildImage();
        return;
    }
    const QRgb colour = qPremultiply(m_color.rgba());
    for (int row = 0; row < m_image.height(); ++row) {
        const int y = m_imageTop + row;
        reinterpret_cast<QRgb *>(m_image.scanLine(row))[x] = y >= c.top && y <= c.bottom ? colour : 0;
    }
}

void SweepPainterNode::rebuildImage()
{
    m_image = QImage();
    if (m_rect.isEmpty() || m_rect.height() + 2 * kSpareRows > kMostRows)
        return;
    m_imageTop = int(std::floor(m_rect.top())) - kSpareRows;
    const int rows = int(std::ceil(m_rect.bottom())) + kSpareRows - m_imageTop;
    m_image = QImage(m_columns.size(), rows, QImage::Format_ARGB32_Premultiplied);
    if (m_image.isNull())
        return;
    m_image.fill(Qt::transparent);
    for (int x = 0; x < m_columns.size(); ++x) {
        if (m_columns[x].top <= m_columns[x].bottom)
            paintColumn(x);
    }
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
    if (!m_image.isNull()) {
        QRect area = m_rect.toAlignedRect() & QRect(0, m_imageTop, m_image.width(), m_image.height());
        if (painter->hasClipping())
            area &= painter->clipBoundingRect().toAlignedRect();
        if (!area.isEmpty())
            painter->drawImage(area.topLeft(), m_image, area.translated(0, -m_imageTop));
        return;
    }
    for (int x = 0; x < m_columns.size(); ++x) {
        const Column &c = m_columns[x];
        if (c.top <= c.bottom)
            painter->fillRect(x, c.top, 1, c.bottom - c.top + 1, m_color);
    }
}
