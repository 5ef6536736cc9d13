/*
 * Runs a program as a child process with a fixed environment, follows its memory and collects how
 * it ended. The constructor forks and starts a thread that samples the resident size from /proc
 * about every 2 ms. running() also reaps the child when it has ended, which stops the sampling and
 * sets ended_; from then on the process is neither waited for nor ended again. waitForExit() is
 * built on it and ends a child that takes too long.
 */
#include "program_run.h"

#include "x_server.h"

#include <QDir>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cw::bench::screen {

// Plain files directly in the folder stay; its subfolders go with all they hold. Since the program
// gets this folder as XDG_CONFIG_HOME, that is where its settings lie.
void forgetSettings(const std::string& folder) {
    const QDir dir(QString::fromStdString(folder));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir(dir.filePath(sub)).removeRecursively();
    }
}

ProgramRun::ProgramRun(const std::string& program, const std::string& folder,
                       const std::string& display, const std::vector<std::string>& wrapper) {
    std::vector<std::string> command = wrapper;
    command.push_back(program);
    std::vector<char*> argv;
    for (std::string& part : command) {
        // These point into the strings of command, which must stay unchanged until execvp has used
        // them.
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);
    const std::string log = folder + "/cratewise.log";
    // Taken before the fork, so that times counted from it include creating the process.
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(folder.c_str()) != 0) {
            // _exit ends the child without running the driver's exit handlers or flushing its
            // copied output buffers. 126 means the folder could not be entered, 127 that the
            // program could not be started.
            _exit(126);
        }
        if (const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        setenv("DISPLAY", display.c_str(), 1);
        // Its settings (the album list's place and columns) in its folder: each run starts
        // from what the driver set up, never from the user's.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // The real desktop platform, at its layout's own size.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                              "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI"}) {
            unsetenv(v);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    sampler_ = std::jthread([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // Gives -1 when there is nothing to read, which cannot raise the peak.
            const long rss = statusKib("VmRSS");
            if (rss > sampledPeak_.load()) {
                sampledPeak_.store(rss);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

ProgramRun::~ProgramRun() {
    // The thread reads this object and the child's pid, so it is stopped and joined before the
    // child is ended.
    sampler_.request_stop();
    sampler_.join();
    if (!ended_) {
        endChild(pid_);
    }
}

bool ProgramRun::running() {
    if (ended_) {
        return false;
    }
    int status = 0;
    rusage usage{};
    // With WNOHANG this returns 0 while the child lives. The exit status and the usage can be
    // fetched just once, so both are stored here.
    if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        sampler_.request_stop();
        ended_ = true;
        // As a shell reports it: a child killed by signal 9 gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        maxRssKib_ = usage.ru_maxrss;
    }
    return !ended_;
}

long ProgramRun::statusKib(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    const std::string wanted = std::string(field) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(wanted, 0) == 0) {
            // atol skips the blanks before the number and stops at the " kB" after it.
            return std::atol(line.c_str() + wanted.size());
        }
    }
    return -1;
}

std::vector<std::string> ProgramRun::mappedFiles() const {
    std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(" (deleted)") == std::string::npos) {
            // A library is mapped in several pieces, one line each; the set keeps its path once.
            files.insert(line.substr(slash));
        }
    }
    return {files.begin(), files.end()};
}

bool ProgramRun::waitForExit(std::chrono::milliseconds timeout, XClient& x) {
    const Clock::time_point end = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() > end) {
            endChild(pid_);
            // Keeps the destructor from ending the same child again. On this path status_ and
            // maxRssKib_ are not filled in.
            ended_ = true;
            return false;
        }
        x.idle(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace cw::bench::screen
