#pragma once

#include <QJSValue>
#include <QQuickPaintedItem>
#include <QVector>

// The time-lapse drawing area's background: the grid, its labels and the tilt
// and pan curves through the stops, sampled once per pixel of width. Painted
// again only when the stops or the size change; the page reads the samples.
class CurvePlot : public QQuickPaintedItem
{
    Q_OBJECT
    // Each stop is { x, tilt, pan }: a tilt and a pan point at the same x,
    // in the surface's pixels (y from 0 at the top of the area to h).
    Q_PROPERTY(QJSValue stops READ stops WRITE setStops NOTIFY stopsChanged)
    // The vertical margin above and below the area.
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(QVector<qreal> tiltSamples READ tiltSamples NOTIFY samplesChanged)
    Q_PROPERTY(QVector<qreal> panSamples READ panSamples NOTIFY samplesChanged)

public:
    explicit CurvePlot(QQuickItem *parent = nullptr);

    // Makes the types reachable as "import Ostra.TimeLapse 1.0".
    static void registerQmlTypes();

    QJSValue stops() const { return m_stops; }
    void setStops(const QJSValue &stops);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    QVector<qreal> tiltSamples() const { return m_tilt; }
    QVector<qreal> panSamples() const { return m_pan; }

    Q_INVOKABLE void resample();
    void paint(QPainter *painter) override;

signals:
    void stopsChanged();
    void marginChanged();
    void samplesChanged();

protected:
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal areaWidth() const;
    qreal areaHeight() const;

    QJSValue m_stops;
    qreal m_margin = 0;
    QVector<qreal> m_tilt;
    QVector<qreal> m_pan;
};
