/*
 * Paints a grid with two curves over it and keeps the sampled heights the curves are drawn from.
 * New stops, a new margin or a new size lead to resample(), which reads the script's array, has
 * MonotoneCurve::sample() turn each set of points into heights, and asks for a repaint. paint()
 * works from the stored samples, the margin and the current size, so it reads no script value.
 */
#include "app/CurvePlot.h"

#include "app/MonotoneCurve.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

CurvePlot::CurvePlot(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Not declared opaque: at a fractional size the software renderer would
    // let it hide what is below without painting its last row and column.
    setOpaquePainting(false);
}

void CurvePlot::registerQmlTypes()
{
    qmlRegisterType<CurvePlot>("Ostra.TimeLapse", 1, 0, "CurvePlot");
    qmlRegisterSingletonType<MonotoneCurve>("Ostra.TimeLapse", 1, 0, "MonotoneCurve",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new MonotoneCurve; });
}

void CurvePlot::setStops(const QJSValue &stops)
{
    // Not compared with the old value: the same array may come back with other contents. Editing
    // it in place calls no setter, so resample() has to be called then.
    m_stops = stops;
    emit stopsChanged();
    resample();
}

void CurvePlot::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    emit marginChanged();
    resample();
}

qreal CurvePlot::areaWidth() const
{
    return std::max<qreal>(1, width());
}
qreal CurvePlot::areaHeight() const
{
    // At least 1, also before the item has a size. With margin 20, a height of 200 gives 160, and
    // a height of 30 gives 1 instead of -10.
    return std::max<qreal>(1, height() - 2 * m_margin);
}

void CurvePlot::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        resample();
}

void CurvePlot::resample()
{
    // Anything but an array counts as no stops, and both curves then lie flat at half height.
    const int len = m_stops.isArray() ? m_stops.property(QStringLiteral("length")).toInt() : 0;
    QVector<QPointF> tilt, pan;
    tilt.reserve(len);
    pan.reserve(len);
    const QString xKey = QStringLiteral("x"), tiltKey = QStringLiteral("tilt"), panKey = QStringLiteral("pan");
    for (int i = 0; i < len; ++i) {
        const QJSValue s = m_stops.property(quint32(i));
        const qreal x = s.property(xKey).toNumber();
        tilt.append(QPointF(x, s.property(tiltKey).toNumber()));
        pan.append(QPointF(x, s.property(panKey).toNumber()));
    }
    const qreal w = areaWidth(), h = areaHeight();
    const int count = std::max(1, int(std::lround(w)));
    m_tilt = MonotoneCurve::sample(std::move(tilt), w, h, count);
    m_pan = MonotoneCurve::sample(std::move(pan), w, h, count);
    emit samplesChanged();
    update();
}

void CurvePlot::paint(QPainter *painter)
{
    const qreal w = areaWidth(), h = areaHeight();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(QRectF(0, 0, width(), height()), QColor(0x0a, 0x0a, 0x0a));
    painter->setPen(QPen(QColor(0x33, 0x55, 0x55), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (int i = 0; i < 5; ++i) {
        // Five lines at the quarters of the area: with h 160 and margin 20 they are at 20, 60,
        // 100, 140 and 180.
        const qreal ly = m_margin + h * i / 4;
        painter->drawLine(QPointF(0, ly), QPointF(width(), ly));
    }
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(std::max(8, int(std::lround(m_margin * 0.6))));
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(QPointF(4, m_margin - 4), QStringLiteral("+0x +180"));
    painter->drawText(QPointF(4, m_margin + h / 2 - 4), QStringLiteral("0"));
    painter->drawText(QPointF(4, m_margin + h + m_margin * 0.8), QStringLiteral("-0x -180"));

    auto curve = [&](const QVector<qreal> &samples, const QColor &colour) {
        // With a single sample, last would be 0 and the spacing below a division by zero.
        if (samples.size() < 2)
            return;
        QVector<QPointF> line(samples.size());
        const qreal last = samples.size() - 1;
        // The same spacing the sampler used, from 0 for the first sample to w for the last.
        for (int k = 0; k < samples.size(); ++k)
            line[k] = QPointF(w * k / last, m_margin + samples[k]);
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter->drawPolyline(line.constData(), line.size());
    };
    curve(m_tilt, QColor(0x80, 0x80, 0x80));
    curve(m_pan, QColor(0x00, 0xff, 0x00));
}
