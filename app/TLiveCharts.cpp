#include "app/TLiveCharts.h"

#include "widgets/TCurvesItem.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

namespace {

QValueAxis* valueAxis(double min, double max, const QString& title, bool boldTitle) {
    auto* a = new QValueAxis;
    a->setRange(min, max);
    a->setTitleText(title);
    if (boldTitle) {
        QFont f = a->titleFont();
        f.setBold(true);
        a->setTitleFont(f);
    }
    return a;
}

QDateTimeAxis* timeAxis(const QString& title) {
    auto* a = new QDateTimeAxis;
    a->setFormat(QStringLiteral("mm:ss"));
    a->setTitleText(title);
    a->setTickCount(6);
    return a;
}

QPen linePen(const QColor& colour) {
    QPen pen(colour);
    pen.setWidth(1);
    return pen;
}

// Round ticks at a fixed step from 0, whole numbers: "0 10 20 30 40 50"
// rather than "0 12 25 37 50" cut to fit.
void roundTicks(QValueAxis* axis, double step) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// Axis labels in the operator's number format, like the readouts beside them.
void localize(QChart* chart) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart->setLocale(locale);
    chart->setLocalizeNumbers(true);
}

QChartView* view(QChart* chart, const QString& name) {
    auto* v = new QChartView(chart);
    v->setObjectName(name);
    v->setAccessibleName(chart->title());
    v->setRenderHint(QPainter::Antialiasing, false);
    chart->setBackgroundRoundness(0);
    return v;
}

} // namespace

TLiveCharts::TLiveCharts(const TClock& clock) : m_clock(clock) {
    m_series[0] = std::make_unique<TLiveSeries>(QStringLiteral("Series1"), linePen(Qt::red));
    m_series[1] = std::make_unique<TLiveSeries>(QStringLiteral("Series2"), linePen(Qt::green));
    m_series[2] =
        std::make_unique<TLiveSeries>(QStringLiteral("Налягане"), linePen(QColor(255, 15, 15)));
    // The speed is drawn, in a colour that shows on white, against its own
    // axis, which follows the speeds on the chart.
    m_series[3] = std::make_unique<TLiveSeries>(QStringLiteral("Скорост"), linePen(kSpeedColour));
    Series1 = m_series[0].get();
    Series2 = m_series[1].get();
    Series3 = m_series[2].get();
    Series4 = m_series[3].get();
    buildPress();
    buildCbr();
    m_redraw = new QTimer(chartPLQ);
    m_redraw->setSingleShot(true);
    m_redraw->setInterval(1000 / kRedrawsPerSecond);
    QObject::connect(m_redraw, &QTimer::timeout, chartPLQ, [this] {
        if (m_plq.changedFrom || m_cbr.changedFrom) {
            redraw();
            m_redraw->start();
        }
    });
}

TLiveCharts::~TLiveCharts() {
    m_redraw->stop();
}

// The chart's own line series stays empty: it carries the legend's entry and
// ties the axes to the curve, which the curves item draws from the ring.
QLineSeries* TLiveCharts::addSeries(Chart& c, TLiveSeries& s, QValueAxis* axis,
                                    QDateTimeAxis* time) {
    auto* line = new QLineSeries;
    line->setName(s.name());
    line->setPen(s.pen());
    line->setPointsVisible(false);
    line->setPointLabelsVisible(false);
    c.chart->addSeries(line);
    line->attachAxis(time);
    line->attachAxis(axis);
    c.curves->addCurve(s.pen(), axis, [&s](const TColumnGrid& g, double from, double to) {
        return s.forColumns(g, from, to);
    });
    return line;
}

void TLiveCharts::buildPress() {
    auto* chart = new QChart;
    m_plq.chart = chart;
    chart->setTitle(QStringLiteral("Графика"));
    m_plqTime = timeAxis(QStringLiteral("t (min:sec)"));
    auto* left = valueAxis(-1, 1300, QStringLiteral("KN"), false);
    roundTicks(left, 200);
    m_plqSpeed =
        valueAxis(kMinSpeedSpan.first, kMinSpeedSpan.second, QStringLiteral("KN/s"), false);
    m_plqSpeed->setLabelFormat(QStringLiteral("%.1f"));
    m_plqSpeed->setLinePenColor(kSpeedColour);
    m_plqSpeed->setLabelsColor(kSpeedColour);
    auto* right = m_plqSpeed;
    chart->addAxis(m_plqTime, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(right, Qt::AlignRight);
    m_plq.curves = new TCurvesItem(chart, m_plqTime);
    m_plq.time = m_plqTime;
    QLineSeries* load = addSeries(m_plq, *Series3, left, m_plqTime);
    QLineSeries* speed = addSeries(m_plq, *Series4, right, m_plqTime);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    const auto loadMarkers = chart->legend()->markers(load);
    for (QLegendMarker* m : loadMarkers)
        m->setVisible(false);
    const auto speedMarkers = chart->legend()->markers(speed);
    for (QLegendMarker* m : speedMarkers)
        m->setBrush(kSpeedColour);
    localize(chart);
    chartPLQ = view(chart, QStringLiteral("chartPLQ"));
    QObject::connect(chart, &QChart::plotAreaChanged, chartPLQ,
                     [this] { m_plq.curves->plotAreaChanged(); });
}

void TLiveCharts::buildCbr() {
    auto* chart = new QChart;
    m_cbr.chart = chart;
    chart->setTitle(QStringLiteral("MARSHALL-CBR"));
    m_cbrTime = timeAxis(QString());
    auto* left = valueAxis(0, 50, QStringLiteral("N"), true);
    roundTicks(left, 10);
    auto* right = valueAxis(0, 25, QStringLiteral("mm"), true);
    roundTicks(right, 5);
    chart->addAxis(m_cbrTime, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(right, Qt::AlignRight);
    m_cbr.curves = new TCurvesItem(chart, m_cbrTime);
    m_cbr.time = m_cbrTime;
    addSeries(m_cbr, *Series1, left, m_cbrTime);
    addSeries(m_cbr, *Series2, right, m_cbrTime);
    chart->legend()->setVisible(false);
    localize(chart);
    chartCBR = view(chart, QStringLiteral("chartCBR"));
    QObject::connect(chart, &QChart::plotAreaChanged, chartCBR,
                     [this] { m_cbr.curves->plotAreaChanged(); });
}

// A change is drawn at once, with the readouts of the same sample, unless
// the chart was drawn less than a redraw's interval ago: then it waits for
// the interval's end.
void TLiveCharts::changed(Chart& c, double from, double to) {
    c.changedTo = c.changedFrom ? std::max(c.changedTo, to) : to;
    c.changedFrom = std::min(c.changedFrom.value_or(from), from);
    if (m_redraw->isActive())
        return;
    redraw();
    m_redraw->start();
}

double TLiveCharts::lastTime(const TLiveSeries& s, double otherwise) {
    return s.count() > 0 ? s.at(s.count() - 1).x() : otherwise;
}

// Only the part of the plot from the last point drawn before to the newest
// is drawn again: new points come at the end. A window that moved has the
// chart drawn whole already.
void TLiveCharts::redraw() {
    for (Chart* c : {&m_plq, &m_cbr}) {
        if (!c->changedFrom)
            continue;
        const QRectF plot = c->chart->plotArea();
        const double t0 = double(c->time->min().toMSecsSinceEpoch());
        const double t1 = double(c->time->max().toMSecsSinceEpoch());
        const auto x = [&](double t) {
            return t1 > t0 ? std::clamp(plot.left() + (t - t0) / (t1 - t0) * plot.width(),
                                        plot.left(), plot.right())
                           : plot.left();
        };
        const double from = x(*c->changedFrom), to = std::max(from, x(c->changedTo));
        // The margin holds a line's width and the column the newest point ends.
        c->curves->update(QRectF(from - 3, plot.top() - 2, to - from + 6, plot.height() + 4));
        c->changedFrom.reset();
    }
}

void TLiveCharts::InitTimeAxes() {
    for (QDateTimeAxis* axis : {m_plqTime, m_cbrTime}) {
        const QDateTime now = m_clock.now();
        axis->setMax(now.addMSecs(kWindowMs));
        axis->setMin(now);
    }
}

void TLiveCharts::moveWindow(QDateTimeAxis* axis, const QDateTime& now) {
    axis->setRange(now.addMSecs(-kWindowMs), now);
}

void TLiveCharts::AddPressPoints(double Value, double Speed) {
    const double t = double(m_clock.now().toMSecsSinceEpoch());
    changed(m_plq, lastTime(*Series3, t), t);
    Series3->append(double(m_clock.now().toMSecsSinceEpoch()), Value);
    Series4->append(double(m_clock.now().toMSecsSinceEpoch()), Speed);
    const QDateTime now = m_clock.now();
    if (now > m_plqTime->max()) {
        Series3->removeFirst();
        Series4->removeFirst();
        moveWindow(m_plqTime, now);
    }
    fitSpeedAxis();
}

// The speed axis spans the loading speeds on the chart with some room,
// never less than its smallest span, so a press at rest draws a flat line at
// 0 and a run's speeds fill the chart's height. The plunge when a specimen
// breaks (hundreds of kN/s downwards, one sample) is cut at minus the
// highest loading speed: it would flatten every loading speed otherwise.
void TLiveCharts::fitSpeedAxis() {
    double lo = kMinSpeedSpan.first, hi = kMinSpeedSpan.second;
    for (int i = 0; i < Series4->count(); ++i) {
        const double y = Series4->at(i).y();
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    lo = std::max(lo, -hi);
    const double room = (hi - lo) * 0.05;
    if (lo < kMinSpeedSpan.first)
        lo -= room;
    if (hi > kMinSpeedSpan.second)
        hi += room;
    if (lo != m_speedSpan.first || hi != m_speedSpan.second) {
        m_speedSpan = {lo, hi};
        m_plqSpeed->setRange(lo, hi);
        m_plqSpeed->applyNiceNumbers();
    }
}

// Both series are measured against the window's end as it was before this
// sample: once the load series has moved the window to end at now, the
// deformation series would never find now past the end and would grow all day.
void TLiveCharts::AddCbrPoints(double Value, double Deformation) {
    const QDateTime end = m_cbrTime->max();
    const std::pair<TLiveSeries*, double> points[] = {{Series1, Value}, {Series2, Deformation}};
    for (const auto& [s, y] : points) {
        const double t = double(m_clock.now().toMSecsSinceEpoch());
        changed(m_cbr, lastTime(*s, t), t);
        s->append(double(m_clock.now().toMSecsSinceEpoch()), y);
        const QDateTime now = m_clock.now();
        if (now > end) {
            s->removeFirst();
            moveWindow(m_cbrTime, now);
        }
    }
}
