#include "app/TLiveCharts.h"
#include "app/TfrmMain.h"
#include "db/dmmainU.h"
#include "testsupport/Child.h"
#include "testsupport/FakeMessages.h"
#include "testsupport/GTestQt.h"
#include "testsupport/TestDatabase.h"
#include "widgets/TPageControl.h"

#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ManualClock : TClock {
    QDateTime t{QDate(2026, 12, 9), QTime(8, 0, 0)};
    QDateTime now() const override { return t; }
};

constexpr qint64 kMin = 60 * 1000;

TEST(TLiveCharts, PressWindowSlidesOnlyPastItsEnd) {
    ManualClock clock;
    TLiveCharts charts(clock);
    const QDateTime shown = clock.t;
    charts.InitTimeAxes();
    EXPECT_EQ(charts.pressTimeAxis()->min(), shown);
    EXPECT_EQ(charts.pressTimeAxis()->max(), shown.addMSecs(15 * kMin));

    // Within the first 15 minutes every point stays.
    for (int i = 0; i < 900; ++i) {
        clock.t = shown.addMSecs(i * 1000);
        charts.AddPressPoints(i, 1);
    }
    EXPECT_EQ(charts.Series3->count(), 900);
    EXPECT_EQ(charts.Series4->count(), 900);
    // The first sample past the end deletes one point of each series and moves the window.
    clock.t = shown.addMSecs(15 * kMin + 500);
    charts.AddPressPoints(1, 2);
    EXPECT_EQ(charts.Series3->count(), 900);
    EXPECT_EQ(charts.Series3->at(0).y(), 1.0);
    EXPECT_EQ(charts.pressTimeAxis()->max(), clock.t);
    EXPECT_EQ(charts.pressTimeAxis()->min(), clock.t.addMSecs(-15 * kMin));
    // From then on the number of points stays the same.
    for (int i = 0; i < 100; ++i) {
        clock.t = clock.t.addMSecs(300);
        charts.AddPressPoints(5, 0);
    }
    EXPECT_EQ(charts.Series3->count(), 900);
    // Samples after a long gap move the window to end at their own time.
    clock.t = clock.t.addMSecs(60 * kMin);
    charts.AddPressPoints(7, 0);
    EXPECT_EQ(charts.pressTimeAxis()->min(), clock.t.addMSecs(-15 * kMin));
    EXPECT_EQ(charts.Series3->count(), 900);
}

TEST(TLiveCharts, CbrSeriesSlideOneAfterTheOther) {
    ManualClock clock;
    TLiveCharts charts(clock);
    charts.InitTimeAxes();
    charts.AddCbrPoints(10, 1);
    charts.AddCbrPoints(11, 2);
    clock.t = clock.t.addMSecs(16 * kMin);
    charts.AddCbrPoints(12, 3);
    EXPECT_EQ(charts.Series1->count(), 2);
    EXPECT_EQ(charts.Series2->count(), 2);
    EXPECT_EQ(charts.Series1->at(0).y(), 11.0);
    EXPECT_EQ(charts.Series2->at(1).y(), 3.0);
    EXPECT_EQ(charts.cbrTimeAxis()->max(), clock.t);
    EXPECT_EQ(charts.pressTimeAxis()->max(), clock.t.addMSecs(-kMin)); // the press chart waits
}

// The ring keeps the points in order across its wrap and grows only while
// the window fills; a plot of fewer columns than points gets them reduced.
TEST(TLiveSeries, RingKeepsOrderAndReducesForThePlot) {
    TLiveSeries s(QStringLiteral("Налягане"), QPen(Qt::red));
    for (int i = 0; i < 3000; ++i)
        s.append(i, i % 7);
    for (int i = 3000; i < 30000; ++i) {
        s.append(i, i % 7);
        s.removeFirst();
    }
    ASSERT_EQ(s.count(), 3000);
    const QList<QPointF> pts = s.points();
    for (int i = 0; i < s.count(); ++i)
        ASSERT_EQ(pts[i], QPointF(27000 + i, (27000 + i) % 7));
    EXPECT_EQ(s.forColumns(TColumnGrid{27000, 29999, 0, 5000}), pts);
    // A span of time gives its points and the one on either side.
    EXPECT_EQ(s.forColumns(TColumnGrid{27000, 29999, 0, 5000}, 28000.5, 28003), pts.mid(1000, 5));
    const QList<QPointF> fewer = s.forColumns(TColumnGrid{27000, 29999, 10.5, 600});
    EXPECT_LE(fewer.size(), 4 * 601);
    EXPECT_GT(fewer.size(), 600);
    EXPECT_TRUE(std::is_sorted(fewer.begin(), fewer.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
}

// The pixels painted on a widget, summed over its paint events.
struct PaintedArea : QObject {
    qint64 pixels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += qint64(r.width()) * r.height();
        return false;
    }
};

// Drawn sample by sample, only where points came and from the points there
// alone, the chart in the window is the chart drawn whole on its own; and a
// sample paints its readouts and the chart's newest part, never the whole
// page again.
TEST(TfrmMainLive, SampleBySampleIsTheChartDrawnWhole) {
    QTemporaryDir dir;
    FakeMessages messages;
    ManualClock clock;
    TdmMain dm;
    TfrmMain w(AppPaths::in(dir.path()), dm, clock);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.InitTimeAxes();
    auto* pages = w.findChild<TPageControl*>();
    PaintedArea painted;
    TAcqState s;
    s.PressRunId = -1;
    // More points than the plot has columns: the curves are drawn reduced.
    constexpr int kSamples = 1500;
    for (int i = 0; i < kSamples; ++i) {
        if (i == 20) // the first samples lay the window out
            pages->installEventFilter(&painted);
        clock.t = clock.t.addMSecs(100);
        // Loads below the start threshold, rising and falling: no run opens.
        s.Reply1 = QStringLiteral("PL%1\r\n").arg(0.05 * (i % 50), 5, 'f', 1, QLatin1Char('0'));
        w.ProcessPressSample(s);
        w.charts().redraw();
        QCoreApplication::processEvents();
    }
    QChartView* chart = w.charts().chartPLQ;
    const QImage inWindow = w.screen()->grabWindow(w.winId()).toImage().copy(
        QRect(chart->mapTo(&w, QPoint(0, 0)), chart->size()));
    EXPECT_EQ(inWindow.convertToFormat(QImage::Format_RGB32),
              chart->grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_LT(painted.pixels / (kSamples - 20), pages->width() * pages->height() / 10);
}

TEST(TfrmMainLive, ZeroingButtons) {
    QTemporaryDir dir;
    FakeMessages messages;
    TdmMain dm;
    TfrmMain w(AppPaths::in(dir.path()), dm);
    child<QLabel>(w, "Label11")->setText("12.50");
    child<QPushButton>(w, "Button1")->click(); // "Нулиране 2"
    EXPECT_EQ(w.ZeroOffset, -12.5);
    child<QLabel>(w, "Label11")->setText("0.00");
    child<QPushButton>(w, "Button1")
        ->click(); // pressed again with no load change: the readout stays at zero
    EXPECT_EQ(w.ZeroOffset, -12.5);
    child<QLabel>(w, "Label11")->setText("0.75");
    child<QPushButton>(w, "Button1")
        ->click(); // a drift shown with the offset in force is taken away as well
    EXPECT_EQ(w.ZeroOffset, -13.25);
    child<QPushButton>(w, "Button2")->click(); // "Нулиране 1"
    EXPECT_EQ(w.ZeroOffset, 0.0);
    child<QLabel>(w, "Label11")->setText("abc");
    child<QPushButton>(w, "Button1")->click();
    EXPECT_EQ(w.ZeroOffset, 0.0);
    EXPECT_EQ(messages.errors, QStringList{"'abc' is not a valid floating point value"});
    EXPECT_EQ(child<QPushButton>(w, "Button1")->text(), "Нулиране 2");
    EXPECT_EQ(child<QPushButton>(w, "Button2")->text(), "Нулиране 1");
}

} // namespace
