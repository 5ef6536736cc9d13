#pragma once

#include "catalogue_generator.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace cw::bench {

// The sizes every store benchmark runs at; 10M joins the reads when CW_BENCH_LARGE=1.
inline constexpr std::int64_t kSizes[] = {10'000, 100'000, 1'000'000};
inline constexpr std::int64_t kLargeSize = 10'000'000;

// True when CW_BENCH_LARGE=1 asks for the 10M catalogue and the other long runs.
bool largeRunsWanted();

// kSizes, and 10M when large runs are wanted.
std::vector<std::int64_t> readSizes();

// Every read size, each figure the median of five repetitions.
inline void sizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : readSizes()) {
        b->Arg(n);
    }
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

// Writes grow or shrink the working copy; a fixed count keeps each run's file alike. Never at
// 10M: each needs a copy of its own.
inline void writeSizes(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : kSizes) {
        b->Arg(n);
    }
    b->Repetitions(5)->ReportAggregatesOnly(true);
    b->Iterations(200);
}

// The kind of catalogue the benchmarks use: CW_BENCH_KIND (classic, longtail), else classic.
CatalogueKind benchKind();

// The keys of the benchmarks' catalogues: CW_BENCH_GAPS=1 gives 10,000 ranges missing, else
// none.
KeyGaps benchGaps();

// The folder generated catalogues are kept in: CW_BENCH_DATA, else bench-data beside the
// build's bin folder.
QString cacheFolder();

// The generated catalogue of count albums of the benchmarks' kind and keys in the cache folder,
// made once (saying how long that took) and reused by later runs.
QString cachedCatalogue(std::int64_t count);
QString cachedCatalogue(std::int64_t count, CatalogueKind kind, KeyGaps gaps = benchGaps());

// The key of the album halfway through the cached catalogue of count albums (position
// count / 2 in key order), with or without gaps in the keys.
std::int64_t middleKey(std::int64_t count);

// What a Find hit looks for: the artist of that album and of no other, in capitals, so
// folding has work to do.
inline QString hitArtist() {
    return QString::fromLatin1(kMiddleArtist).toUpper();
}

// What the album list's filter benchmarks look for: a few hundred albums of the benchmarks'
// kind at 1M, ten times as many at 10M (classic "Wolves 99": 632 and 6,203; long-tail "Velvet
// Tides", an artist name of its pool: 444 and 4,494), and nothing with a "q" before it.
QString rareTerm();

// A private copy of the cached catalogue for benchmarks that write, made on first use in this
// run and removed at exit, so the cached file stays as generated. Copies with different tags
// are different files (a floor that switches the journal mode has one of its own).
QString workingCopy(std::int64_t count, const char* tag = "work");

// Removes a catalogue with the files SQLite keeps beside it.
void removeCatalogue(const QString& path);

// Runs the registered benchmarks with their repetitions interleaved at random unless the
// command line says otherwise, so a benchmark and its floor see the same drift of a shared
// machine; the exit status.
int runInterleaved(int argc, char** argv);

// The offscreen platform warns each time a window asks it for what only a desktop has (size
// hints, raising); this drops those lines, so a benchmark's table stays readable.
void quietOffscreenPlatform();

// Peak resident memory in bytes of this process so far (VmHWM).
std::int64_t peakResidentBytes();

// Runs this program again with the given arguments, which make it print "<baseline> <peak>"
// (bytes) and exit 0, and reads the two numbers; false if it did not.
bool runMemoryProbe(const std::vector<std::string>& arguments, long long& baseline,
                    long long& peak);

// Calls of fsync and fdatasync made by this process so far (bench_syscall_count.cpp); -1
// where the calls cannot be counted.
std::int64_t syncCalls();

// The "syncs" counter: calls made since start (a syncCalls() reading), per iteration.
void countSyncs(benchmark::State& state, std::int64_t start);

// Names a figure's floors in its label, as summarise.py reads them: "floor=" the one-thread
// floor (for a write, WAL), "floor_alt=" the threads floor (for a write, the rollback journal).
void floorLabel(benchmark::State& state, const char* floor, const char* alternative = nullptr);

} // namespace cw::bench
