#include "app/TLiveSeries.h"

#include "core/TCurveReducer.h"

TLiveSeries::TLiveSeries(QString name, QPen pen) : m_name(std::move(name)), m_pen(std::move(pen)) {}

void TLiveSeries::append(double x, double y) {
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
    if (!grid.valid() || int(m_count) <= grid.columns())
        return points();
    TCurveReducer r(grid);
    for (size_t i = 0; i < m_count; ++i) {
        const QPointF p = at(int(i));
        r.add(p.x(), p.y(), qint64(i));
    }
    return r.points();
}
