// The store benchmarks' entry point; also the peak-memory probe when run with
// --cw-peak-memory COUNT.
#include "bench_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace cw::bench {
int runPeakMemoryProbe(std::int64_t count);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cw-peak-memory") == 0) {
        return cw::bench::runPeakMemoryProbe(std::atoll(argv[2]));
    }
    return cw::bench::runInterleaved(argc, argv);
}
