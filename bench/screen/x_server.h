#pragma once

#include <string>
#include <sys/types.h>

namespace cw::bench::screen {

// A private Xvfb (and, when asked, openbox on it) for the length of a run; both are ended
// when the object goes.
class XServer {
public:
    // Throws std::runtime_error when Xvfb cannot be started.
    explicit XServer(bool windowManager);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    bool hasWindowManager() const { return manager_ > 0; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
};

// Ends a child process started here: SIGTERM, then SIGKILL if it has not gone within a second.
void endChild(pid_t pid);

} // namespace cw::bench::screen
