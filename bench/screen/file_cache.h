#pragma once

#include <string>
#include <vector>

namespace cw::bench::screen {

// How much of a set of files is in the page cache.
struct Residency {
    long long pages = 0;    // of the files in all
    long long resident = 0; // of those in memory
    double share() const { return pages > 0 ? double(resident) / double(pages) : 0.0; }
};

Residency residency(const std::vector<std::string>& files);

// Puts the files out of the page cache, as after a reboot. With dropAll (and root), the whole
// cache goes (/proc/sys/vm/drop_caches), which also empties every other program's; otherwise
// each file is told to the kernel as not needed (written pages are synced first), which works
// unprivileged but cannot put out pages another running program has mapped (the C library).
// The method used, for the report.
std::string evict(const std::vector<std::string>& files, bool dropAll);

} // namespace cw::bench::screen
