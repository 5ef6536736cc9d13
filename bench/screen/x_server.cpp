#include "x_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cw::bench::screen {
namespace {

pid_t spawn(const char* program, char* const argv[]) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Quiet: the benchmark's own output is what matters.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(program, argv);
        _exit(127);
    }
    return pid;
}

} // namespace

void endChild(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

XServer::XServer(bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string fd = std::to_string(fds[1]);
    // 96 dots per inch, so the windows have their layout's size in pixels; a black root, so a
    // window not yet painted reads back as one even colour, never as the root's weave.
    char* const argv[] = {const_cast<char*>("Xvfb"),
                          const_cast<char*>("-br"),
                          const_cast<char*>("-displayfd"),
                          const_cast<char*>(fd.c_str()),
                          const_cast<char*>("-screen"),
                          const_cast<char*>("0"),
                          const_cast<char*>("1280x1024x24"),
                          const_cast<char*>("-dpi"),
                          const_cast<char*>("96"),
                          const_cast<char*>("-nolisten"),
                          const_cast<char*>("tcp"),
                          const_cast<char*>("-noreset"),
                          nullptr};
    server_ = spawn("Xvfb", argv);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        endChild(server_);
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup-deps.sh)");
    }
    display_ = number.substr(0, number.find('\n'));
    display_.insert(display_.begin(), ':');
    if (windowManager) {
        setenv("DISPLAY", display_.c_str(), 1);
        char* const wm[] = {const_cast<char*>("openbox"), nullptr};
        manager_ = spawn("openbox", wm);
        // openbox takes a moment to own the screen; windows mapped before are managed anyway.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

XServer::~XServer() {
    endChild(manager_);
    endChild(server_);
}

} // namespace cw::bench::screen
