/*
 * Keeps a curve's points in a ring that append fills at the end and removeFirst empties from the
 * front, growing only when full. forColumns finds the span's ends by binary search on x, then
 * either copies those points or passes them through TCurveReducer for the grid.
 */
#include "app/TLiveSeries.h"

#include "core/TCurveReducer.h"

#include <algorithm>
#include <limits>

TLiveSeries::TLiveSeries(QString name, QPen pen) : m_name(std::move(name)), m_pen(std::move(pen)) {}

void TLiveSeries::append(double x, double y) {
    // A full ring doubles (at least 1024), copying points in order so the oldest sits at index 0.
    if (m_count == m_ring.size()) {
        // Grows only while the window fills: then points leave as they come.
        std::vector<QPointF> wider(std::max<size_t>(1024, m_ring.size() * 2));
        for (size_t i = 0; i < m_count; ++i)
            wider[i] = at(int(i));
        m_ring = std::move(wider);
        m_first = 0;
    }
    m_ring[(m_first + m_count) % m_ring.size()] = QPointF(x, y);
    ++m_count;
}

void TLiveSeries::removeFirst() {
    if (m_count == 0)
        return;
    m_first = (m_first + 1) % m_ring.size();
    --m_count;
}

QList<QPointF> TLiveSeries::points() const {
    QList<QPointF> out;
    out.reserve(qsizetype(m_count));
    for (size_t i = 0; i < m_count; ++i)
        out.append(at(int(i)));
    return out;
}

QList<QPointF> TLiveSeries::forColumns(const TColumnGrid& grid) const {
    return forColumns(grid, -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity());
}

// Binary search, valid only while x ascends.
int TLiveSeries::firstAfter(double x, bool orAt) const {
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const double at = this->at(mid).x();
        if (at < x || (!orAt && at == x))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

QList<QPointF> TLiveSeries::forColumns(const TColumnGrid& grid, double from, double to) const {
    // The point just before `from` is kept; with points 27000, 27001, … and `from` 28000.5,
    // firstAfter gives 1001, so first is 1000.
    const int first = std::max(0, firstAfter(from, true) - 1);
    // The first point after `to`, clamped to the last.
    const int last = std::min(count() - 1, firstAfter(to, false));
    QList<QPointF> out;
    if (last < first)
        return out;
    // An invalid grid, or no more points than columns, gets every point unreduced.
    if (!grid.valid() || last - first + 1 <= grid.columns()) {
        out.reserve(last - first + 1);
        for (int i = first; i <= last; ++i)
            out.append(at(i));
        return out;
    }
    TCurveReducer r(grid);
    for (int i = first; i <= last; ++i) {
        const QPointF p = at(i);
        r.add(p.x(), p.y(), i);
    }
    return r.points();
}
