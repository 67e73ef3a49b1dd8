/*
 * Draws sweep traces as one vertical run of pixels per column and series, passing on only what
 * changed where it can. segment() stores a run and calls update(); updatePaintNode() later copies
 * the stored runs into one child node per series, whose kind depends on the renderer. The redraw
 * flag and the changed list tell it how much to copy, and clear() makes it start again with no
 * nodes.
 */
#include "app/SweepChart.h"

#include "app/SweepGeometryNode.h"
#include "app/SweepPainterNode.h"

#include <QQuickWindow>
#include <QSGNode>
#include <QSGRendererInterface>
#include <QtQml>

#include <cmath>

namespace {

int countNodes(const QSGNode *node)
{
    int n = 0;
    for (const QSGNode *child = node->firstChild(); child; child = child->nextSibling())
        n += 1 + countNodes(child);
    return n;
}

} // namespace

SweepChart::SweepChart(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SweepChart::registerType()
{
    qmlRegisterType<SweepChart>("Ostra.Charts", 1, 0, "SweepChart");
}

// One more than the width rounded up, so an x equal to the width still has a column: a width of
// 300 gives columns 0 to 300.
int SweepChart::columnCount() const
{
    return qMax(1, int(std::ceil(width())) + 1);
}

void SweepChart::segment(int series, qreal x, qreal y0, qreal y1, const QColor &color)
{
    if (series < 0 || series > 64 || !std::isfinite(x) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    const int column = int(std::floor(x));
    if (column < 0)
        return;
    if (series >= m_series.size())
        m_series.resize(series + 1);
    Series &s = m_series[series];
    // Room for the whole sweep at once; a column past it (the chart grew
    // without a restart) makes room again.
    const int needed = qMax(columnCount(), column + 1);
    if (s.columns.size() < needed) {
        s.columns.resize(needed);
        s.redraw = true;
    }
    if (s.color != color) {
        s.color = color;
        s.redraw = true;
    }
    // Whole pixels: a fractional edge would be blended into a faint line.
    constexpr qreal limit = 1 << 20;
    // The ends may come in either order: y0 = 30.6 and y1 = 28.2 store top 28 and bottom 30. The
    // bound keeps the conversion to int in range.
    s.columns[column] = {int(std::floor(qBound(-limit, qMin(y0, y1), limit))),
                         int(std::floor(qBound(-limit, qMax(y0, y1), limit)))};
    // A pending full redraw goes through the stored columns anyway, so the list serves partial
    // updates alone.
    if (!s.redraw)
        s.changed.append(column);
    ++m_segments;
    emit segmentsChanged();
    update();
}

// Only the data is dropped here; the nodes belong to the scene graph and are deleted in
// updatePaintNode().
void SweepChart::clear()
{
    m_series.clear();
    m_clear = true;
    if (m_segments != 0) {
        m_segments = 0;
        emit segmentsChanged();
    }
    update();
}

QSGNode *SweepChart::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // A transform node (identity) as the parent: the software renderer places
    // a node added later by its parent's recorded state, which it keeps for
    // transform nodes but not for plain ones.
    QSGNode *root = old ? old : new QSGTransformNode;
    if (m_clear || !old) {
        m_clear = false;
        while (QSGNode *child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        for (Series &s : m_series)
            s.redraw = true;
    }
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QSGNode *child = root->firstChild();
    // Nodes pair with series by position. Between clears m_series only grows, so a node keeps its
    // series and no child is left over.
    for (Series &s : m_series) {
        SweepSeriesNode *series = nullptr;
        if (child) {
            series = dynamic_cast<SweepSeriesNode *>(child);
            child = child->nextSibling();
        } else {
            if (software)
                series = new SweepPainterNode(window());
            else
                series = new SweepGeometryNode;
            root->appendChildNode(series->node());
            s.redraw = true;
        }
        if (s.redraw) {
            series->reset(s.columns.size(), s.color);
            for (int x = 0; x < s.columns.size(); ++x)
                if (s.columns[x].top <= s.columns[x].bottom)
                    series->setColumn(x, s.columns[x].top, s.columns[x].bottom);
        } else {
            for (int x : qAsConst(s.changed))
                series->setColumn(x, s.columns[x].top, s.columns[x].bottom);
        }
        if (s.redraw || !s.changed.isEmpty())
            series->changed();
        s.redraw = false;
        s.changed.clear();
    }
    m_nodes.storeRelease(countNodes(root));
    return root;
}
