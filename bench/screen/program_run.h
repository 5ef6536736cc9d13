#pragma once

#include "x_client.h"

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace cw::bench::screen {

// Removes the settings the runs in folder wrote (every folder in it, whatever the program's
// organisation is called), so the next run there starts as a new user's would.
void forgetSettings(const std::string& folder);

// One run of the real program: started in its folder on the driver's display, its output
// kept in a log file there, its peak memory read from /proc while it runs and from the
// kernel's accounting when it ends.
class ProgramRun {
public:
    // wrapper: a command the program runs under (strace), empty for none. The clock starts
    // just before the fork.
    ProgramRun(const std::string& program, const std::string& folder, const std::string& display,
               const std::vector<std::string>& wrapper = {});
    ~ProgramRun(); // ends the program if it is still running
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    bool running();
    // A field of /proc/<pid>/status in KiB (VmHWM, VmRSS); -1 once the program has gone.
    long statusKib(const char* field) const;
    // Every file the program has mapped (libraries, plugins, fonts, the catalogue's cache).
    std::vector<std::string> mappedFiles() const;
    // Waits for the end; false when it did not come in time (the program is then ended).
    bool waitForExit(std::chrono::milliseconds timeout, XClient& x);
    int exitStatus() const { return status_; }
    // The kernel's peak resident size of the ended program (wait4), KiB.
    long maxRssKib() const { return maxRssKib_; }
    // The highest resident size read every few milliseconds while it ran, KiB. The kernel's
    // own peak misses memory handed back between its updates (a large free), this does not
    // miss what stays for longer than the interval.
    long sampledPeakKib() const { return sampledPeak_.load(); }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    long maxRssKib_ = -1;
    Clock::time_point started_;
    std::atomic<long> sampledPeak_{-1};
    std::jthread sampler_;
};

} // namespace cw::bench::screen
