// Start-up to a usable main window, the splash's interval aside: memory check on /proc, splash
// with a 0 ms timer, main window shown, an empty catalogue created, pick lists filled.
#include "app/memory_check.h"
#include "app/memory_status_source.h"
#include "app/recording_window_services.h"
#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Every pass starts in a new temporary folder, so it finds no files from the pass before. Making
// and entering the folder happens with the timer paused.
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
            // Paused inside the scope, so that the program's destructor at the closing brace is
            // not timed.
            state.PauseTiming();
        }
        QDir::setCurrent(previous);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToUsableMainWindow)->Unit(benchmark::kMillisecond);

void BM_CheckSystemMemory(benchmark::State& state) {
    std::int32_t load, tp, ap, tpf, apf, tv, av;
    for (auto _ : state) {
        // Keeps the compiler from dropping a call whose result is otherwise unused.
        benchmark::DoNotOptimize(
            cw::CheckSystemMemory(load, tp, ap, tpf, apf, tv, av, cw::kMinimumFreeShare));
    }
}
BENCHMARK(BM_CheckSystemMemory)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // By default Qt quits the application when its last window closes, and here one QApplication
    // outlives many main windows.
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
