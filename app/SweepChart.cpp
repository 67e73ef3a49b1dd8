#include "app/SweepChart.h"

#include <QQuickWindow>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QtQml>

SweepChart::SweepChart(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SweepChart::registerType()
{
    qmlRegisterType<SweepChart>("Ostra.Charts", 1, 0, "SweepChart");
}

void SweepChart::segment(qreal x, qreal y0, qreal y1, const QColor &color)
{
    const qreal top = qMin(y0, y1);
    m_pending.append({QRectF(x, top, 1, qAbs(y1 - y0) + 1), color});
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
    QSGNode *root = old ? old : new QSGNode;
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
