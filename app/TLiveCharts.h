#pragma once

#include "acquisition/TLiveView.h"
#include "app/TLiveSeries.h"

#include <QColor>

#include <memory>
#include <optional>
#include <utility>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QTimer;
class QValueAxis;
class QWidget;
class TCurvesItem;

// The two live charts with their sliding 15-minute time window: once a sample
// is later than the time axis' end, every sample moves the window on and
// removes the oldest point of its series, so the charts hold a bounded number
// of points however long acquisition runs.
//
// The points live in rings (TLiveSeries); the curves are drawn from them in
// the plot's pixel columns (TCurvesItem), reduced to those columns when the
// window holds more points than the plot has columns. A sample moves the
// window at once; the curves are drawn again at most kRedrawsPerSecond
// times a second, and only the chart whose points changed.
class TLiveCharts {
public:
    explicit TLiveCharts(const TClock& clock);
    ~TLiveCharts();
    TLiveCharts(const TLiveCharts&) = delete;
    TLiveCharts& operator=(const TLiveCharts&) = delete;

    QChartView* chartPLQ;
    QChartView* chartCBR;
    TLiveSeries* Series3; // press load
    TLiveSeries* Series4; // press speed
    TLiveSeries* Series1; // Marshall/CBR load
    TLiveSeries* Series2; // Marshall/CBR deformation

    // Both time axes span [now, now + 15 minutes].
    void InitTimeAxes();
    void AddPressPoints(double Value, double Speed);
    void AddCbrPoints(double Value, double Deformation);

    QDateTimeAxis* pressTimeAxis() const { return m_plqTime; }
    QDateTimeAxis* cbrTimeAxis() const { return m_cbrTime; }

    static constexpr qint64 kWindowMs = 15 * 60 * 1000;
    static constexpr int kRedrawsPerSecond = 4;
    // The speed axis never spans less than this, in kN/s.
    static constexpr std::pair<double, double> kMinSpeedSpan{-1.0, 5.0};
    QValueAxis* pressSpeedAxis() const { return m_plqSpeed; }

    // Draws the curves that changed now rather than at the next redraw.
    void redraw();

private:
    struct Chart {
        QChart* chart = nullptr;
        QDateTimeAxis* time = nullptr;
        TCurvesItem* curves = nullptr;
        // The span of time in which the curves look different since they
        // were last drawn: from the last point before the new ones to the
        // newest.
        std::optional<double> changedFrom;
        double changedTo = 0;
    };
    void buildPress();
    void buildCbr();
    QLineSeries* addSeries(Chart& c, TLiveSeries& s, QValueAxis* axis, QDateTimeAxis* time);
    void changed(Chart& c, double from, double to);
    static double lastTime(const TLiveSeries& s, double otherwise);
    // The window ends at now; its range is always set as a whole.
    static void moveWindow(QDateTimeAxis* axis, const QDateTime& now);
    void fitSpeedAxis();

    // The time axis follows time that does not step when the computer's
    // clock is set, so its points stay in order and the window keeps sliding.
    TSteadyClock m_clock;
    std::unique_ptr<TLiveSeries> m_series[4];
    Chart m_plq;
    Chart m_cbr;
    QTimer* m_redraw = nullptr;
    QDateTimeAxis* m_plqTime = nullptr;
    QDateTimeAxis* m_cbrTime = nullptr;
    QValueAxis* m_plqSpeed = nullptr;
    std::pair<double, double> m_speedSpan = kMinSpeedSpan;
    static inline const QColor kSpeedColour{0, 90, 200};
};
