// Start-up to a usable main window, the splash's interval aside: memory check on /proc, splash
// with a 0 ms timer, main window shown, an empty catalogue created, pick lists filled.
#include "app/memory_check.h"
#include "app/memory_status_source.h"
#include "app/startup.h"
#include "bench_data.h"
#include "main_window/frm_data_ent.h"
#include "main_window/record_binding.h"
#include "support/recording_window_services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <unistd.h>

namespace {

void BM_StartupToUsableMainWindow(benchmark::State& state) {
    cw::RecordingWindowServices services;
    cw::StartupOptions options;
    options.splashIntervalMs = 0;
    const QString previous = QDir::currentPath();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        state.ResumeTiming();
        {
            cw::CratewiseProgram program(services, options);
            if (!program.start()) {
                state.SkipWithError("the start-up ended the program");
                break;
            }
            state.PauseTiming();
        }
        QDir::setCurrent(previous);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToUsableMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Start-up to the first record on screen, the splash's interval aside, on an empty catalogue
// (0) and on the generated one of a million albums.
void BM_StartupToFirstRecord(benchmark::State& state) {
    cw::RecordingWindowServices services;
    cw::StartupOptions options;
    options.splashIntervalMs = 0;
    const QString previous = QDir::currentPath();
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("Cratewise Data.cwf"));
    // A copy, not a link: opening changes the file (its journal mode while open), and the
    // cached one must stay as generated.
    if (state.range(0) > 0 && !QFile::copy(cw::bench::cachedCatalogue(state.range(0)), catalogue)) {
        state.SkipWithError("cannot copy the catalogue");
        return;
    }
    QDir::setCurrent(dir.path());
    const QString shown =
        state.range(0) > 0 ? QStringLiteral("Record: 1") : QStringLiteral("Record: 0");
    for (auto _ : state) {
        {
            cw::CratewiseProgram program(services, options);
            if (!program.start()) {
                state.SkipWithError("the start-up ended the program");
                break;
            }
            while (program.mainWindow().Data1()->Caption() != shown) {
                QCoreApplication::processEvents();
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_StartupToFirstRecord)
    ->Arg(0)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// How long the product's splash is on screen: from its show to its hide, with its real 4 s
// interval. The figure should be 4000 ms to within a few milliseconds.
class ShownFor : public QObject {
public:
    QElapsedTimer clock;
    qint64 shownUs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->objectName() == QLatin1String("frmSplash")) {
            if (event->type() == QEvent::Show) {
                clock.start();
            } else if (event->type() == QEvent::Hide && clock.isValid()) {
                shownUs = clock.nsecsElapsed() / 1000;
            }
        }
        return false;
    }
};

void BM_SplashShownFor(benchmark::State& state) {
    cw::RecordingWindowServices services;
    const QString previous = QDir::currentPath();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    double worst = 0;
    for (auto _ : state) {
        ShownFor watch;
        qApp->installEventFilter(&watch);
        {
            cw::CratewiseProgram program(services); // the product's own 4000 ms
            if (!program.start()) {
                state.SkipWithError("the start-up ended the program");
                break;
            }
        }
        qApp->removeEventFilter(&watch);
        const double shown = double(watch.shownUs) / 1e6; // seconds
        state.SetIterationTime(shown);
        worst = std::max(worst, std::abs(shown - 4.0) * 1000);
    }
    state.counters["worst_error_ms"] = worst;
    QDir::setCurrent(previous);
}
BENCHMARK(BM_SplashShownFor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CheckSystemMemory(benchmark::State& state) {
    std::int32_t load, tp, ap, tpf, apf, tv, av;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cw::CheckSystemMemory(load, tp, ap, tpf, apf, tv, av, cw::kMinimumFreeShare));
    }
}
BENCHMARK(BM_CheckSystemMemory)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
