#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVector>

// The time-lapse curve: a monotone cubic (Fritsch-Carlson) through the user's
// points, sampled at evenly spaced x. It passes through every point and never
// overshoots between two neighbours. Scripts reach it as the MonotoneCurve
// singleton; the drawing area calls sample() directly.
class MonotoneCurve : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The curve's height at each of count evenly spaced x from 0 to w, clamped
    // into 0..h; flat before the first point and after the last, h / 2 with no
    // points. Points may come in any order; at the same x the first is kept.
    static QVector<qreal> sample(QVector<QPointF> points, qreal w, qreal h, int count);

    // points: a list of { x, y }; count left out means one sample per pixel of w.
    Q_INVOKABLE QVariantList sampleCurve(const QJSValue &points, qreal w, qreal h, int count = -1) const;
};
