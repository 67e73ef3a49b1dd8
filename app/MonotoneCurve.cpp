/*
 * Turns a set of points into evenly spaced heights of a smooth curve that does not swing beyond
 * neighbouring points. sample() sorts the points, gets a slope for each from tangents(), then
 * walks from left to right and evaluates one cubic piece between each pair of neighbours.
 * sampleCurve() is the same for scripts, with the points and the result converted.
 */
#include "app/MonotoneCurve.h"

#include <algorithm>
#include <cmath>

namespace {

QVector<QPointF> sortedByX(QVector<QPointF> points)
{
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    QVector<QPointF> out;
    out.reserve(points.size());
    // The x values must rise strictly, since later steps divide by their differences. Of points
    // with equal x the first in the input stays: (10, 5) then (10, 9) keeps (10, 5).
    for (const QPointF &p : points)
        if (out.isEmpty() || p.x() > out.last().x())
            out.append(p);
    return out;
}

// Tangents that keep each piece within its two neighbours' heights.
QVector<qreal> tangents(const QVector<QPointF> &p)
{
    // Needs at least two points; sample() handles fewer itself.
    const int n = p.size();
    QVector<qreal> d(n - 1);
    for (int i = 0; i < n - 1; ++i)
        d[i] = (p[i + 1].y() - p[i].y()) / (p[i + 1].x() - p[i].x());
    if (n == 2)
        return {d[0], d[0]};
    QVector<qreal> m(n);
    m[0] = d[0];
    // The mean of both slopes, or 0 at a peak or valley: slopes 2 and 4 give 3, slopes 2 and -1
    // give 0.
    for (int k = 1; k < n - 1; ++k)
        m[k] = d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2;
    m[n - 1] = d[n - 2];
    for (int j = 0; j < n - 1; ++j) {
        // A level piece needs level ends, or the curve would bulge between two equal heights. It
        // also keeps the division below from meeting 0.
        if (d[j] == 0) {
            m[j] = 0;
            m[j + 1] = 0;
            continue;
        }
        const qreal a = m[j] / d[j], b = m[j + 1] / d[j];
        const qreal s = a * a + b * b;
        // Slopes too steep for their piece would overshoot, so both are scaled back. For pieces of
        // slope 1 and 9, the first has a = 1 and b = 5, s = 26 and t about 0.59, which leaves end
        // slopes of about 0.59 and 2.94.
        if (s > 9) {
            const qreal t = 3 / std::sqrt(s);
            m[j] = t * a * d[j];
            m[j + 1] = t * b * d[j];
        }
    }
    return m;
}

} // namespace

QVector<qreal> MonotoneCurve::sample(QVector<QPointF> points, qreal w, qreal h, int count)
{
    const QVector<QPointF> p = sortedByX(std::move(points));
    const int n = std::max(0, count);
    QVector<qreal> out(n, h / 2);
    if (p.isEmpty())
        return out;
    const QVector<qreal> m = p.size() > 1 ? tangents(p) : QVector<qreal>{0};
    const int last = p.size() - 1;
    const qreal firstX = p[0].x(), lastX = p[last].x(), firstY = p[0].y(), lastY = p[last].y();
    int seg = 0;
    qreal x0 = p[0].x(), y0 = p[0].y();
    qreal x1 = last > 0 ? p[1].x() : x0, y1 = last > 0 ? p[1].y() : y0;
    // The slopes are per unit of x, but t runs from 0 to 1 over the piece, hence the factor dx.
    qreal dx = x1 - x0, m0 = m[0] * dx, m1 = (last > 0 ? m[1] : 0) * dx;
    const qreal step = n > 1 ? w / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        const qreal x = step * i;
        qreal y;
        if (x <= firstX) {
            y = firstY;
        } else if (x >= lastX) {
            y = lastY;
        } else {
            if (x > x1) {
                // x only grows, so seg never has to go back. One step may pass several close
                // points, and the stop at last - 1 keeps seg + 1 a valid index.
                while (seg < last - 1 && x > p[seg + 1].x())
                    ++seg;
                x0 = p[seg].x();
                y0 = p[seg].y();
                x1 = p[seg + 1].x();
                y1 = p[seg + 1].y();
                dx = x1 - x0;
                m0 = m[seg] * dx;
                m1 = m[seg + 1] * dx;
            }
            const qreal t = (x - x0) / dx, t2 = t * t, t3 = t2 * t;
            y = (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (3 * t2 - 2 * t3) * y1 + (t3 - t2) * m1;
        }
        out[i] = y < 0 ? 0 : (y > h ? h : y);
    }
    return out;
}

QVariantList MonotoneCurve::sampleCurve(const QJSValue &points, qreal w, qreal h, int count) const
{
    QVector<QPointF> pts;
    const int len = points.property(QStringLiteral("length")).toInt();
    pts.reserve(len);
    for (int i = 0; i < len; ++i) {
        const QJSValue p = points.property(quint32(i));
        pts.append(QPointF(p.property(QStringLiteral("x")).toNumber(), p.property(QStringLiteral("y")).toNumber()));
    }
    // A negative count asks for one sample per pixel of width, at least one; 0 gives an empty
    // list.
    const QVector<qreal> s = sample(pts, w, h, count < 0 ? std::max(1, int(std::lround(w))) : count);
    QVariantList out;
    out.reserve(s.size());
    for (qreal v : s)
        out.append(v);
    return out;
}
