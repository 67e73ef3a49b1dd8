#include "app/SweepChart.h"

#include <QQuickWindow>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QtQml>

#include <cmath>

SweepChart::SweepChart(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SweepChart::registerType()
{
    qmlRegisterType<SweepChart>("Ostra.Charts", 1, 0, "SweepChart");
}

void SweepChart::segment(qreal x, qreal y0, qreal y1, const QColor &color)
{
    // Whole pixels: a fractional edge would be blended into a faint line.
    const qreal top = std::floor(qMin(y0, y1));
    const qreal bottom = std::floor(qMax(y0, y1)) + 1;
    m_pending.append({QRectF(std::floor(x), top, 1, bottom - top), color});
    ++m_segments;
    emit segmentsChanged();
    update();
}

void SweepChart::clear()
{
    m_pending.clear();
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
    if (m_clear) {
        m_clear = false;
        while (QSGNode *child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
    }
    for (const Segment &s : qAsConst(m_pending)) {
        QSGRectangleNode *node = window()->createRectangleNode();
        node->setRect(s.rect);
        node->setColor(s.color);
        root->appendChildNode(node);
    }
    m_pending.clear();
    return root;
}
