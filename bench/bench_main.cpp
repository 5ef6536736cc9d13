// The store benchmarks' entry point; also the peak-memory probe when run with
// --cw-peak-memory COUNT.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cw::bench {
int runPeakMemoryProbe(std::int64_t count);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cw-peak-memory") == 0) {
        return cw::bench::runPeakMemoryProbe(std::atoll(argv[2]));
    }
    // Repetitions of different benchmarks are interleaved at random unless asked otherwise,
    // so a benchmark and its floor see the same drift of a shared machine.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        })) {
        args.insert(args.begin() + 1, interleave);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
