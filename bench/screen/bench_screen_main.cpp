// bench_screen: the real program measured from outside, by what reaches the screen. It starts
// a private Xvfb, runs build/bin/cratewise there in prepared folders, reads the main window's
// Artist and Title boxes back from the screen and types into it through XTest:
//   start-up (exec to the first record's Artist painted, the splash's interval taken out),
//   the moves, the same start-up with the catalogue and the program out of the page cache
//   (each cold start followed by a warm one), whole sessions' peak memory, and write-backs with
//   their syncs counted under strace.
//
// Takes Google Benchmark's --benchmark_out=FILE, --benchmark_filter=REGEX (figure names) and
// --benchmark_repetitions=N (start-ups per size), so run-all.sh runs it like the others, and:
//   --sizes=0,10000,...        warm start-up and paging (0: an empty catalogue)
//   --cold-sizes=1000000       start-up out of cache
//   --session-sizes=0,1000000  whole-session peak memory (0: Qt and X11 alone)
//   --writeback-size=1000000   write-backs timed and their syncs counted (0: none)
//   --list-sizes=1000000       album list sessions: open, drags, filter, sort, Enter
//   --statistics-sizes=1000000 the same sessions with the statistics window opened at the end
//                              and, beside them, sessions that open only the statistics window
//                              after the first record, each paired with one that only shows it
//   --only                     only the sizes given on the command line (the others' lists
//                              are emptied: --only --list-sizes=N runs the list alone)
//   --wm                       run openbox on the display
//   --drop-caches              empty the whole page cache (root) rather than the files'
//   --program=PATH             another build of the program
// Beside each start-up and move it runs screen_floor, a bare Qt window doing the same, whose
// figures (Screen_Floor*) are the floors of the program's.
// CW_BENCH_LARGE=1 adds 10M albums to every list; CW_BENCH_KIND picks the catalogues' kind.
// The sessions' folders (a copy of the catalogue each, removed when its sessions end, and the
// program's log) go in CW_BENCH_WORK, else in screen-sessions beside the bin folder.
#include "bench_data.h"
#include "scenarios.h"
#include "x_server.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using namespace cw::bench;
using namespace cw::bench::screen;

std::vector<long long> sizeList(const std::string& text) {
    std::vector<long long> sizes;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) {
            sizes.push_back(std::atoll(item.c_str()));
        }
    }
    return sizes;
}

bool startsWith(const char* arg, const char* prefix, std::string& value) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(arg, prefix, n) != 0) {
        return false;
    }
    value = arg + n;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    options.program = (bin / "cratewise").string();
    options.floorProgram = (bin / "screen_floor").string();
    options.startupSizes = {0, 10'000, 100'000, 1'000'000};
    options.coldSizes = {1'000'000};
    options.sessionSizes = {0, 1'000'000};
    options.writeBackSize = 1'000'000;
    options.listSizes = {1'000'000};
    options.statisticsSizes = {1'000'000};
    if (largeRunsWanted()) {
        options.startupSizes.push_back(kLargeSize);
        options.sessionSizes.push_back(kLargeSize);
        options.listSizes.push_back(kLargeSize);
        options.statisticsSizes.push_back(kLargeSize);
    }
    // With --only, every list not given on the command line is empty.
    bool only = false;
    long long writeBackGiven = -1;
    bool sizesGiven = false, coldGiven = false, sessionGiven = false, listGiven = false,
         statisticsGiven = false;
    options.dropAllCaches = qEnvironmentVariable("CW_BENCH_DROP_CACHES") == QLatin1String("1");
    std::string out, filter = ".", value;
    bool windowManager = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (startsWith(a, "--benchmark_out=", value)) {
            out = value;
        } else if (startsWith(a, "--benchmark_filter=", value)) {
            filter = value;
        } else if (startsWith(a, "--benchmark_repetitions=", value)) {
            options.repetitions = std::max(1, std::atoi(value.c_str()));
        } else if (startsWith(a, "--benchmark_", value)) {
            // The other programs' flags (format, interleaving, min time) mean nothing here.
        } else if (startsWith(a, "--sizes=", value)) {
            options.startupSizes = sizeList(value);
            sizesGiven = true;
        } else if (startsWith(a, "--cold-sizes=", value)) {
            options.coldSizes = sizeList(value);
            coldGiven = true;
        } else if (startsWith(a, "--session-sizes=", value)) {
            options.sessionSizes = sizeList(value);
            sessionGiven = true;
        } else if (startsWith(a, "--writeback-size=", value)) {
            options.writeBackSize = std::atoll(value.c_str());
            writeBackGiven = options.writeBackSize;
        } else if (startsWith(a, "--list-sizes=", value)) {
            options.listSizes = sizeList(value);
            listGiven = true;
        } else if (startsWith(a, "--statistics-sizes=", value)) {
            options.statisticsSizes = sizeList(value);
            statisticsGiven = true;
        } else if (std::strcmp(a, "--only") == 0) {
            only = true;
        } else if (startsWith(a, "--program=", value)) {
            options.program = value;
        } else if (std::strcmp(a, "--wm") == 0) {
            windowManager = true;
        } else if (std::strcmp(a, "--drop-caches") == 0) {
            options.dropAllCaches = true;
        } else {
            std::fprintf(stderr,
                         "bench_screen: unknown option %s (see the top of "
                         "bench/screen/bench_screen_main.cpp)\n",
                         a);
            return 2;
        }
    }
    if (only) {
        for (auto [list, wasGiven] : {std::pair{&options.startupSizes, sizesGiven},
                                      std::pair{&options.coldSizes, coldGiven},
                                      std::pair{&options.sessionSizes, sessionGiven},
                                      std::pair{&options.listSizes, listGiven},
                                      std::pair{&options.statisticsSizes, statisticsGiven}}) {
            if (!wasGiven) {
                list->clear();
            }
        }
        options.writeBackSize = std::max(0LL, writeBackGiven);
    }
    if (!std::filesystem::exists(options.floorProgram)) {
        options.floorProgram.clear();
    }
    if (!std::filesystem::exists(options.program)) {
        std::fprintf(stderr, "bench_screen: no program at %s\n", options.program.c_str());
        return 1;
    }
    const std::regex wanted(filter);
    auto runs = [&wanted](std::initializer_list<const char*> figures) {
        for (const char* f : figures) {
            if (std::regex_search(f, wanted)) {
                return true;
            }
        }
        return false;
    };

    Results results;
    try {
        const XServer server(windowManager);
        XClient x(server.display());
        Scenarios scenarios(options, x, server.display(), results);
        if (!server.hasWindowManager() && windowManager) {
            results.note("openbox did not start");
        }
        results.note(std::string("catalogues: ") + kindName(benchKind()) + gapsSuffix(benchGaps()) +
                     (windowManager ? "; openbox on the display" : "; no window manager"));
        if (runs({"Screen_StartupBeyondSplash", "Screen_ExecToSplash", "Screen_SplashShown",
                  "Screen_SplashToFirstRecord", "Screen_ReadBack", "Screen_MoveNext",
                  "Screen_MovePrevious", "Screen_MoveLast", "Screen_MoveFirst",
                  "Screen_FloorFirstRecord", "Screen_FloorMoveNext"})) {
            for (const long long size : options.startupSizes) {
                std::fprintf(stderr, "bench_screen: start-up at %lld\n", size);
                scenarios.startup(size);
            }
        }
        if (runs({"Screen_ColdStartupBeyondSplash", "Screen_ColdSplashToFirstRecord",
                  "Screen_ColdExecToSplash", "Screen_WarmStartupBeyondSplash"})) {
            for (const long long size : options.coldSizes) {
                std::fprintf(stderr, "bench_screen: cold start-up at %lld\n", size);
                scenarios.coldStartup(size);
            }
        }
        if (runs({"Screen_SessionPeak", "Screen_SessionLast", "Screen_SessionMove",
                  "Screen_FindMiss", "Screen_FindHit", "Screen_ReportByArtist",
                  "Screen_ReportByTitle"})) {
            for (const long long size : options.sessionSizes) {
                std::fprintf(stderr, "bench_screen: session at %lld\n", size);
                scenarios.session(size);
            }
        }
        if (options.writeBackSize > 0 &&
            runs({"Screen_WriteBackMove", "Screen_MoveNextNoEdit", "Screen_WriteBackSyncs"})) {
            std::fprintf(stderr, "bench_screen: write-backs at %lld\n", options.writeBackSize);
            scenarios.writeBack(options.writeBackSize);
        }
        if (runs({"Screen_ListOpen", "Screen_ListDrag", "Screen_ListFilterFirst",
                  "Screen_ListFilterWhole", "Screen_ListSortFirst", "Screen_ListSortWhole",
                  "Screen_ListSortAgainFirst", "Screen_ListSortAgainWhole", "Screen_ListEnter",
                  "Screen_ListSessionPeak"})) {
            for (const long long size : options.listSizes) {
                std::fprintf(stderr, "bench_screen: album list sessions at %lld\n", size);
                scenarios.listSessions(size, false);
            }
        }
        if (runs({"Screen_StatisticsOpen", "Screen_StatisticsSessionPeak"})) {
            for (const long long size : options.statisticsSizes) {
                std::fprintf(stderr, "bench_screen: statistics sessions at %lld\n", size);
                scenarios.listSessions(size, true);
            }
        }
        if (runs({"Screen_StatisticsAloneOpen", "Screen_StatisticsAloneSessionPeak",
                  "Screen_FirstRecordSessionPeak"})) {
            for (const long long size : options.statisticsSizes) {
                std::fprintf(stderr, "bench_screen: statistics-alone sessions at %lld\n", size);
                scenarios.statisticsAloneSessions(size);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_screen: %s\n", e.what());
        results.print();
        return 1;
    }
    results.print();
    if (!out.empty() && !results.writeJson(out)) {
        std::fprintf(stderr, "bench_screen: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
