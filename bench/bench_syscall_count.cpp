// Counts this process's fsync and fdatasync calls, SQLite's included: the program's own
// definitions come before the C library's for every caller, and pass each call on.
#include "bench_data.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<std::int64_t> calls{0};

using SyncFunction = int (*)(int);

SyncFunction next(const char* name) {
    return reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const SyncFunction real = next("fsync");
    ++calls;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncFunction real = next("fdatasync");
    ++calls;
    return real(fd);
}

std::int64_t cw::bench::syncCalls() {
    return calls.load();
}

void cw::bench::countSyncs(benchmark::State& state, std::int64_t start) {
    state.counters["syncs"] =
        benchmark::Counter(double(syncCalls() - start), benchmark::Counter::kAvgIterations);
}
