// Peak memory of a fresh process that opens a catalogue and works through it with the record
// set: the benchmark runs this program again with --cw-peak-memory, so nothing that other
// benchmarks allocated counts; the figure is the median of five such processes.
#include "bench_data.h"

#include "store/catalogue_file.h"
#include "store/record_set.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cw::bench {

// The child's part: prints "<baseline bytes> <peak bytes>".
int runPeakMemoryProbe(std::int64_t count) {
    const QString path = cachedCatalogue(count);
    const std::int64_t baseline = peakResidentBytes();
    Database db = openCatalogue(path);
    RecordSet rs(db);
    rs.MoveLast();
    rs.MoveFirst();
    for (int i = 0; i < 10'000 && !rs.isEOF(); ++i) {
        rs.MoveNext();
    }
    rs.FindFirst(Field::Artist, QStringLiteral("Nobody"));
    rs.FindFirst(Field::Artist, hitArtist());
    std::printf("%lld %lld\n", static_cast<long long>(baseline),
                static_cast<long long>(peakResidentBytes()));
    return 0;
}

namespace {

void PeakMemory(benchmark::State& state) {
    cachedCatalogue(state.range(0));
    long long baseline = 0;
    long long peak = 0;
    for (auto _ : state) {
        if (!runMemoryProbe({"--cw-peak-memory", std::to_string(state.range(0))}, baseline, peak)) {
            state.SkipWithError("the memory probe failed");
            return;
        }
    }
    state.counters["baseline_MiB"] = double(baseline) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = double(peak) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(PeakMemory)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const std::int64_t n : readSizes()) {
            b->Arg(n);
        }
    })
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace cw::bench
