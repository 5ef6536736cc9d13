/*
 * Folds a session's memory readings into one peak, in MiB.
 */
#include "session_peaks.h"

#include <algorithm>

namespace cw::bench::screen {

double mib(long kib) {
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

void SessionPeaks::stage(const std::string& name) {
    const long kib = run_.statusKib("VmHWM");
    note(kib);
    results_.counter(figure_, size_, name + "_MiB", mib(kib));
}

double SessionPeaks::peakMiB() const {
    // A source without a reading is -1, so a real one outranks it.
    return mib(std::max({run_.maxRssKib(), highest_, run_.sampledPeakKib()}));
}

} // namespace cw::bench::screen
