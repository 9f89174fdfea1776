#pragma once

#include "core/TColumnGrid.h"

#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>

#include <vector>

// One live curve's points in a ring: a point is added at the end and the
// oldest taken from the front, so that a day of acquisition moves no point
// and, once the time window is full, allocates nothing.
class TLiveSeries {
public:
    TLiveSeries(QString name, QPen pen);

    void append(double x, double y);
    void removeFirst();
    int count() const { return int(m_count); }
    QPointF at(int i) const { return m_ring[(m_first + size_t(i)) % m_ring.size()]; }
    QList<QPointF> points() const;
    // The points for a plot of these columns: every one, or, when they
    // outnumber the columns, reduced to what the columns can show.
    QList<QPointF> forColumns(const TColumnGrid& grid) const;
    // The same for the columns from time `from` to `to` alone: the points in
    // that span and the one on either side, which the line comes from and
    // goes to. The points are in ascending order of time, as a steady clock
    // gives them.
    QList<QPointF> forColumns(const TColumnGrid& grid, double from, double to) const;

    const QString& name() const { return m_name; }
    const QPen& pen() const { return m_pen; }
    QColor color() const { return m_pen.color(); }

private:
    // The index of the first point later than `x` (or at it, with `orAt`).
    int firstAfter(double x, bool orAt) const;

    QString m_name;
    QPen m_pen;
    std::vector<QPointF> m_ring;
    size_t m_first = 0;
    size_t m_count = 0;
};
