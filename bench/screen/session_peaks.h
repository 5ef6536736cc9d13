#pragma once

#include "program_run.h"
#include "results.h"

#include <string>

namespace cw::bench::screen {

// KiB as MiB; nothing read (-1) stays -1.
double mib(long kib);

// A session's peak resident size as every session takes it: the highest of the kernel's peak
// at the end, VmHWM read after each step and once more before the close box, and the resident
// size sampled all along. The kernel updates its peak only now and then, and memory handed
// back in between (a large free) escapes it.
class SessionPeaks {
public:
    SessionPeaks(Results& results, const ProgramRun& run, std::string figure, long long size)
        : results_(results), run_(run), figure_(std::move(figure)), size_(size) {}

    // VmHWM now, also kept as the figure's counter <name>_MiB.
    void stage(const std::string& name);
    // VmHWM just before the close box.
    void beforeClose() { note(run_.statusKib("VmHWM")); }
    // Once the program has ended.
    double peakMiB() const;

private:
    void note(long kib) { highest_ = std::max(highest_, kib); }

    Results& results_;
    const ProgramRun& run_;
    std::string figure_;
    long long size_;
    long highest_ = -1;
};

} // namespace cw::bench::screen
