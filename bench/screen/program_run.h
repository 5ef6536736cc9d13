#pragma once

#include "x_client.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace cw::bench::screen {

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

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    long maxRssKib_ = -1;
    Clock::time_point started_;
};

} // namespace cw::bench::screen
