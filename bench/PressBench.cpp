// The press handler as it runs for every poll: settings file read, conversion,
// readouts, chart, insert and commit, with a real settings file and a real
// embedded database. The live chart's memory over a simulated day. And an
// 8-hour press day fed faster than real time to the main window on the
// screen, the chart painted after every sample: the CPU time a sample costs
// in each hour of the day.
#include "acquisition/THoldingRecorder.h"
#include "app/TfrmMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchStats.h"
#include "db/TIBQuery.h"
#include "db/TIBTransaction.h"
#include "db/dmmainU.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

struct SteppingClock : TClock {
    QDateTime t{QDate(2026, 12, 9), QTime(6, 0, 0)};
    QDateTime now() const override { return t; }
};

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// range(0): MiB of other settings written before [dev], as a laboratory's
// file that grew with window state over the years.
void BM_ProcessPressSample(benchmark::State& state) {
    QTemporaryDir dir;
    const AppPaths paths = AppPaths::in(dir.path());
    makeTestDatabase(paths.database());
    QFile ini(paths.settings());
    ini.open(QIODevice::WriteOnly);
    ini.write("[frmStorage]\r\nlblCom_Caption=0\r\n");
    const QByteArray padding = "[other]\r\n" + QByteArray(1000, 'x') + "=1\r\n";
    for (qint64 written = 0; written < state.range(0) * 1024 * 1024; written += padding.size())
        ini.write(padding);
    ini.write("\r\n[dev]\r\nupp=52.2\r\ndownn=26.2\r\nmaxstart=5.2\r\n");
    ini.close();
    SteppingClock clock;
    TdmMain dm;
    dm.dbNUV.DatabaseName = paths.database();
    dm.dbNUV.Open();
    TfrmMain w(paths, dm, clock);
    w.InitTimeAxes();
    TAcqState s;
    s.PressRunId = -1;
    CallTimes times;
    int i = 0;
    for (auto _ : state) {
        clock.t = clock.t.addMSecs(271);
        // A loaded press: every sample belongs to the open run and is recorded.
        s.Reply1 = QStringLiteral("PL%1\r\n").arg(100.0 + (i++ % 50), 5, 'f', 1);
        times.time([&] { w.ProcessPressSample(s); });
    }
    times.report(state);
    state.counters["samples_recorded"] =
        double(w.charts().Series3->count()); // all points within the window
}

// How fast held samples reach the database once it takes writes again.
void BM_HeldSamplesCatchUp(benchmark::State& state) {
    QTemporaryDir dir;
    const AppPaths paths = AppPaths::in(dir.path());
    makeTestDatabase(paths.database());
    TdmMain dm;
    dm.dbNUV.DatabaseName = paths.database();
    dm.dbNUV.Open();
    TFileLog log(paths.log());
    THoldingRecorder rec(dm, log);
    rec.AfterFailure = [&] {
        if (dm.trThread.InTransaction())
            dm.trThread.Rollback();
    };
    rec.BeforeRetry = [&] {
        if (!dm.dbNUV.Connected())
            dm.dbNUV.Open();
    };
    const int held = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        dm.dbNUV.Close();
        dm.dbNUV.DatabaseName = dir.path() + "/gone/NUV.GDB";
        const int run = rec.StartRun(1);
        for (int i = 0; i < held; ++i)
            rec.AddSample(run, 1, i, 0);
        dm.dbNUV.DatabaseName = paths.database();
        state.ResumeTiming();
        if (!rec.retry(-1))
            state.SkipWithError("still refused");
    }
    state.counters["samples_per_s"] =
        benchmark::Counter(double(held) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// 24 hours of polling at 271 ms through the sliding window.
void BM_PressChartOneDay(benchmark::State& state) {
    SteppingClock clock;
    for (auto _ : state) {
        TLiveCharts charts(clock);
        charts.InitTimeAxes();
        const double before = residentMiB();
        const int samples = int(24.0 * 3600 * 1000 / 271);
        for (int i = 0; i < samples; ++i) {
            clock.t = clock.t.addMSecs(271);
            charts.AddPressPoints(100 + i % 300, 2.5);
        }
        state.counters["samples"] = samples;
        state.counters["points_kept"] = charts.Series3->count();
        state.counters["rss_growth_MiB"] = residentMiB() - before;
        state.counters["rss_MiB"] = residentMiB();
    }
}

// What the database engine in this process holds, its page cache included.
double engineMiB(TdmMain& dm) {
    TIBTransaction tr(dm.dbNUV);
    TIBQuery q(dm.dbNUV, tr);
    q.setSQL(QStringLiteral("select mon$memory_allocated from mon$memory_usage "
                            "where mon$stat_group = 0"));
    q.Open();
    const double bytes = q.RecordCount() ? q.Value(0, 0).toDouble() : 0;
    tr.Commit();
    return bytes / (1024.0 * 1024.0);
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Tests one after another: the load climbs at 2 kN a sample to 400 kN, the
// specimen breaks, and the press rests unloaded for 40 samples.
QString pressReading(int i) {
    const int step = i % 240;
    const double load = step < 200 ? 2.0 * step : 0.3;
    return QStringLiteral("PL%1\r\n").arg(load, 5, 'f', 1, QLatin1Char('0'));
}

void BM_PressDayOnScreen(benchmark::State& state) {
    QTemporaryDir dir;
    const AppPaths paths = AppPaths::in(dir.path());
    makeTestDatabase(paths.database());
    QFile ini(paths.settings());
    ini.open(QIODevice::WriteOnly);
    ini.write("[frmStorage]\r\nlblCom_Caption=0\r\nPageControl1_ActivePage=TabSheet2\r\n"
              "\r\n[dev]\r\nupp=52.2\r\ndownn=26.2\r\nmaxstart=5.2\r\n");
    ini.close();
    SteppingClock clock;
    TdmMain dm;
    dm.dbNUV.DatabaseName = paths.database();
    dm.dbNUV.Open();
    TfrmMain w(paths, dm, clock);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        state.SkipWithError("window not shown");
    w.InitTimeAxes();
    TAcqState s;
    s.PressRunId = -1;
    constexpr int kPerHour = 3600 * 1000 / 300;
    for (auto _ : state) {
        int i = 0;
        for (int hour = 1; hour <= 8; ++hour) {
            const double cpu = cpuSeconds();
            for (int k = 0; k < kPerHour; ++k) {
                clock.t = clock.t.addMSecs(300);
                s.Reply1 = pressReading(i++);
                w.SetCaption(QStringLiteral("noravel ") + s.Reply1);
                w.ProcessPressSample(s);
                // A few redraws a second at three samples a second: every
                // sample is drawn, and the window paints what changed.
                w.charts().redraw();
                QCoreApplication::processEvents();
            }
            state.counters["h" + std::to_string(hour) + "_us_per_sample"] =
                (cpuSeconds() - cpu) * 1e6 / kPerHour;
            state.counters["h" + std::to_string(hour) + "_rss_MiB"] = residentMiB();
            // The process's data grows only if something is allocated; the
            // resident part also grows as the engine's page cache, allocated
            // whole at the start, is touched by the day's new pages.
            state.counters["h" + std::to_string(hour) + "_data_MiB"] =
                BenchMemory::statusMiB("VmData");
            state.counters["h" + std::to_string(hour) + "_engine_MiB"] = engineMiB(dm);
        }
        state.counters["points_kept"] = w.charts().Series3->count();
    }
}

// The live display alone through the same day: the press chart on the
// screen, a sample every 300 ms, drawn after every sample.
void BM_LiveChartDayOnScreen(benchmark::State& state) {
    SteppingClock clock;
    TLiveCharts charts(clock);
    charts.chartPLQ->resize(900, 480);
    charts.chartPLQ->show();
    if (!QTest::qWaitForWindowExposed(charts.chartPLQ))
        state.SkipWithError("chart not shown");
    charts.InitTimeAxes();
    constexpr int kPerHour = 3600 * 1000 / 300;
    for (auto _ : state) {
        int i = 0;
        for (int hour = 1; hour <= 8; ++hour) {
            const double cpu = cpuSeconds();
            for (int k = 0; k < kPerHour; ++k, ++i) {
                clock.t = clock.t.addMSecs(300);
                const int step = i % 240;
                charts.AddPressPoints(step < 200 ? 2.0 * step : 0.3, step < 200 ? 6.6 : -30);
                charts.redraw();
                QCoreApplication::processEvents();
            }
            state.counters["h" + std::to_string(hour) + "_us_per_sample"] =
                (cpuSeconds() - cpu) * 1e6 / kPerHour;
            state.counters["h" + std::to_string(hour) + "_rss_MiB"] = residentMiB();
        }
        state.counters["points_kept"] = charts.Series3->count();
    }
}

} // namespace

BENCHMARK(BM_LiveChartDayOnScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PressDayOnScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ProcessPressSample)->Arg(0)->Arg(20)->Iterations(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldSamplesCatchUp)->Arg(2000)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PressChartOneDay)->Iterations(1)->Unit(benchmark::kSecond);

NUV_BENCHMARK_QT_MAIN((void)0)
