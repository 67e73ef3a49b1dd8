#pragma once

#include <QColor>
#include <QQuickItem>
#include <QRectF>
#include <QVector>

// The drawing surface of a sweep chart: every segment it is given stays as a
// node of its own, so a new one changes only its few pixels on screen and the
// history is never drawn again (a canvas would redraw its whole picture every
// tick). clear() drops them all, for the next sweep.
class SweepChart : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int segments READ segments NOTIFY segmentsChanged)
public:
    explicit SweepChart(QQuickItem *parent = nullptr);

    // One pixel column at x, from y0 to y1 (both rows included).
    Q_INVOKABLE void segment(qreal x, qreal y0, qreal y1, const QColor &color);
    Q_INVOKABLE void clear();

    int segments() const { return m_segments; }

    static void registerType();

signals:
    void segmentsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Segment
    {
        QRectF rect;
        QColor color;
    };
    QVector<Segment> m_pending;
    bool m_clear = false;
    int m_segments = 0;
};
