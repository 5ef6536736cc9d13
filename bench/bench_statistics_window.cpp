// The statistics window offscreen, as the menu opens it: from its construction to every chart
// painted, and what it adds to a process's peak memory.
#include "bench_data.h"

#include "statistics/chart_panel.h"
#include "statistics/statistics_window.h"
#include "store/process_memory.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Which tabs are painted: the one the window opens on, as a user first sees it, or every tab
// in turn, as a user who looks at them all.
enum class Tabs { First, Every };

// Opens the window on path and returns once the tabs' charts have been painted; false if the
// count did not come within a minute.
bool openAndPaint(cw::WindowServices& services, const QString& path, Tabs tabs) {
    auto* w = new cw::StatisticsWindow(services, path);
    w->show();
    if (w->counting()) {
        QEventLoop loop;
        QObject::connect(w, &cw::StatisticsWindow::statisticsShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool shown = !w->counting();
    // Each tab shown and its charts drawn into the window's backing store, as on screen.
    const int last = tabs == Tabs::Every ? w->tabs()->count() : 1;
    for (int tab = 0; tab < last; ++tab) {
        w->tabs()->setCurrentIndex(tab);
        w->repaint();
    }
    delete w;
    return shown;
}

void paintedBenchmark(benchmark::State& state, Tabs tabs) {
    const QString path = cw::bench::cachedCatalogue(state.range(0));
    cw::RecordingWindowServices services;
    for (auto _ : state) {
        if (!openAndPaint(services, path, tabs)) {
            state.SkipWithError("the count did not come");
            return;
        }
    }
    cw::bench::floorLabel(state, "Floor_StatisticsGroupBy", "Floor_StatisticsScan_Threads");
}

void StatisticsWindowPainted(benchmark::State& state) {
    paintedBenchmark(state, Tabs::Every);
}

void StatisticsWindowFirstTabPainted(benchmark::State& state) {
    paintedBenchmark(state, Tabs::First);
}

void peakBenchmark(benchmark::State& state, const char* tabs) {
    long long baseline = 0;
    long long peak = 0;
    for (auto _ : state) {
        if (!cw::bench::runMemoryProbe(
                {"--cw-statistics-window-peak", std::to_string(state.range(0)), tabs}, baseline,
                peak)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    state.counters["baseline_mib"] = double(baseline) / 1048576.0;
    state.counters["peak_mib"] = double(peak) / 1048576.0;
    state.counters["added_mib"] = double(peak - baseline) / 1048576.0;
}

void StatisticsWindowPeakMemory(benchmark::State& state) {
    peakBenchmark(state, "every");
}

void StatisticsWindowFirstTabPeakMemory(benchmark::State& state) {
    peakBenchmark(state, "first");
}

void StatisticsWindowAgainPeakMemory(benchmark::State& state) {
    peakBenchmark(state, "again");
}

// Peak resident memory before and after the window: a first window opened and closed on an
// empty catalogue first, so the baseline holds Qt's libraries, fonts and plugins, as in a
// session where the main window is already up.
// again: a statistics window opened on a small catalogue and closed first, and the peak
// started afresh from what is resident then, so only what a window holds while it is open
// counts, not the libraries, fonts and caches its first opening loads for the session.
int windowProbe(long long count, Tabs tabs, bool again) {
    cw::tuneAllocator();
    const QString path = cw::bench::cachedCatalogue(count);
    cw::RecordingWindowServices services;
    QWidget main;
    main.resize(640, 480);
    main.show();
    main.repaint();
    if (again) {
        if (!openAndPaint(services,
                          cw::bench::cachedCatalogue(10'000, cw::bench::CatalogueKind::Classic),
                          Tabs::Every)) {
            return 1;
        }
        cw::returnFreedMemory();
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    }
    const long long baseline = cw::bench::peakResidentBytes();
    if (!openAndPaint(services, path, tabs)) {
        return 1;
    }
    std::printf("%lld %lld\n", baseline, static_cast<long long>(cw::bench::peakResidentBytes()));
    return 0;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000);
    if (cw::bench::largeRunsWanted()) {
        b->Arg(cw::bench::kLargeSize);
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(StatisticsWindowPainted)->Apply(sizes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StatisticsWindowFirstTabPainted)
    ->Apply(sizes)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(StatisticsWindowPeakMemory)->Apply(sizes)->Iterations(1);
BENCHMARK(StatisticsWindowFirstTabPeakMemory)->Apply(sizes)->Iterations(1);
BENCHMARK(StatisticsWindowAgainPeakMemory)->Apply(sizes)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    cw::bench::quietOffscreenPlatform();
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (argc == 4 && std::strcmp(argv[1], "--cw-statistics-window-peak") == 0) {
        return windowProbe(std::atoll(argv[2]),
                           std::strcmp(argv[3], "first") == 0 ? Tabs::First : Tabs::Every,
                           std::strcmp(argv[3], "again") == 0);
    }
    return cw::bench::runInterleaved(argc, argv);
}
