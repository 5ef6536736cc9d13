#pragma once

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>

namespace cw::bench {

// The sizes every store benchmark runs at.
inline constexpr std::int64_t kSizes[] = {10'000, 100'000, 1'000'000};

// Every size, each figure the median of five repetitions.
inline void sizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : kSizes) {
        b->Arg(n);
    }
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

// Writes grow or shrink the working copy; a fixed count keeps each run's file alike.
inline void writeSizes(benchmark::internal::Benchmark* b) {
    sizes(b);
    b->Iterations(200);
}

// The generated catalogue of count albums in the cache folder (CW_BENCH_DATA, else
// bench-data beside the build's bin folder), made once and reused by later runs.
QString cachedCatalogue(std::int64_t count);

// A private copy of the cached catalogue for benchmarks that write, made on first use in this
// run and removed at exit, so the cached file stays as generated.
QString workingCopy(std::int64_t count);

// Peak resident memory in bytes of this process so far (VmHWM).
std::int64_t peakResidentBytes();

} // namespace cw::bench
