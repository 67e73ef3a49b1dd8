#pragma once

#include <QColor>
#include <QQuickItem>
#include <QVector>

// The drawing surface of a sweep chart: one scene node per series, each
// holding the columns drawn so far in a buffer sized for the sweep. A tick
// sets one column per series and tells the renderer; nothing is added to the
// scene, and the history is not built again. clear() empties every series,
// for the next sweep.
class SweepChart : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int segments READ segments NOTIFY segmentsChanged)
    // Scene-graph nodes under the chart's own, counted when it was last drawn.
    Q_PROPERTY(int nodes READ nodes)
public:
    explicit SweepChart(QQuickItem *parent = nullptr);

    // One pixel column of a series at x, from y0 to y1 (both rows included).
    Q_INVOKABLE void segment(int series, qreal x, qreal y0, qreal y1, const QColor &color);
    Q_INVOKABLE void clear();

    int segments() const { return m_segments; }
    int nodes() const { return m_nodes.loadAcquire(); }

    static void registerType();

signals:
    void segmentsChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Column
    {
        int top = 0;
        int bottom = -1;
    };
    struct Series
    {
        QColor color;
        QVector<Column> columns;
        QVector<int> changed;
        bool redraw = true;
    };
    int columnCount() const;

    QVector<Series> m_series;
    bool m_clear = false;
    int m_segments = 0;
    QAtomicInt m_nodes = 0;
};
