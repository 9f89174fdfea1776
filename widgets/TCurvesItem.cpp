#include "widgets/TCurvesItem.h"

#include "core/TCurveSpans.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QValueAxis>

#include <cmath>

TCurvesItem::TCurvesItem(QChart* chart, QDateTimeAxis* time)
    : QGraphicsItem(chart), m_chart(chart), m_time(time) {
    // Above the plot's grid lines, below nothing that overlaps the plot.
    setZValue(100);
    // The part being drawn again comes with each painting.
    setFlag(ItemUsesExtendedStyleOption);
}

int TCurvesItem::addCurve(const QPen& pen, QValueAxis* axis, Provider provider) {
    m_curves.append({pen, axis, {}, false, std::move(provider)});
    return int(m_curves.size()) - 1;
}

void TCurvesItem::setPoints(int curve, const QList<QPointF>& points, bool reduced) {
    m_curves[curve].points = points;
    m_curves[curve].reduced = reduced;
    update();
}

bool TCurvesItem::anyReduced() const {
    for (const Curve& c : m_curves)
        if (c.reduced)
            return true;
    return false;
}

TColumnGrid TCurvesItem::gridFor(const QTransform& itemToDevice) const {
    const QRectF plot = itemToDevice.mapRect(m_chart->plotArea());
    return {double(m_time->min().toMSecsSinceEpoch()), double(m_time->max().toMSecsSinceEpoch()),
            plot.left(), plot.width()};
}

QRectF TCurvesItem::boundingRect() const {
    return m_bounds;
}

void TCurvesItem::plotAreaChanged() {
    prepareGeometryChange();
    m_bounds = m_chart->plotArea().adjusted(-2, -2, 2, 2);
}

void TCurvesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    // The painter's own coordinates with its transformation undone: a widget
    // painted into its window's backing store is offset there by the painter
    // itself, and that offset must not be applied twice.
    const QTransform toDevice = painter->combinedTransform();
    TColumnGrid g = gridFor(toDevice);
    if (!g.valid())
        return;
    // The grid the curves were prepared for, when this is it: computed
    // another way it may differ in the last bits, and the columns must be
    // the very ones the curves were reduced for.
    if (m_grid.near(g))
        g = m_grid;
    else if (anyReduced() && wantsGrid)
        wantsGrid(g);
    const QRectF plot = toDevice.mapRect(m_chart->plotArea());
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The span of time whose columns are drawn again, with a few columns on
    // either side for a wide pen.
    std::pair<double, double> span{g.x0, g.x1};
    if (option && option->exposedRect.isValid()) {
        const QRectF exposed = toDevice.mapRect(option->exposedRect);
        const auto timeAt = [&g](double x) {
            return g.x0 + (x - g.left) * ((g.x1 - g.x0) / g.width);
        };
        span = {timeAt(std::floor(exposed.left()) - 3), timeAt(std::ceil(exposed.right()) + 3)};
    }
    for (const Curve& c : m_curves)
        paintCurve(*painter, c, g, plot, scale, span);
    painter->restore();
}

void TCurvesItem::paintCurve(QPainter& p, const Curve& c, const TColumnGrid& g, const QRectF& plot,
                             double scale, std::pair<double, double> span) const {
    if (c.pen.style() == Qt::NoPen || !c.axis)
        return;
    const QList<QPointF> points = c.provider ? c.provider(g, span.first, span.second) : c.points;
    if (points.isEmpty())
        return;
    const double w = std::max(1.0, (c.pen.widthF() > 0 ? c.pen.widthF() : 1.0) * scale);
    // The line is clipped to the plot as the chart clips its series, within
    // what is being drawn again.
    p.setClipRect(plot.adjusted(-w / 2, -w / 2, w / 2, w / 2), Qt::IntersectClip);
    const TRowMap rows{c.axis->min(), c.axis->max(), plot.top(), plot.height()};
    // Dashes along the time axis, in the pen's proportions.
    double on = 0, period = 0;
    if (c.pen.style() == Qt::DashLine) {
        on = 4 * w;
        period = 6 * w;
    } else if (c.pen.style() == Qt::DotLine) {
        on = w;
        period = 3 * w;
    }
    const QColor colour = c.pen.color();
    for (const TColumnSpan& s : curveSpans(points, g, rows)) {
        if (period > 0 && std::fmod(s.column + 0.5 - g.left, period) >= on)
            continue;
        if (w <= 1.0) {
            const TPixelRows r = pixelRows(s);
            p.fillRect(QRect(s.column, r.first, 1, r.last - r.first + 1), colour);
        } else {
            p.fillRect(QRectF(s.column + 0.5 - w / 2, s.top - w / 2, w, s.bottom - s.top + w),
                       colour);
        }
    }
}
