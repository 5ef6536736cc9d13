/*
 * Turns termination signals into a callback made from the Qt event loop. The signal handler and
 * the object share the two pipe ends: the handler writes a byte, the notifier wakes readPipe, and
 * that calls onSignal_.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cw {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; -1 while no TerminationSignals lives.
int pipeRead = -1;
int pipeWrite = -1;

extern "C" void onTerminationSignal(int signal) {
    // write can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to end: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
    int fds[2];
    // With a pipe already in use, or none to be had, notifier_ stays null and the destructor
    // leaves the signals alone.
    if (pipeRead >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    notifier_ = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) {
        return;
    }
    // Handlers go before the pipe closes, so a later signal finds no closed descriptor.
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
    delete notifier_;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void TerminationSignals::readPipe() {
    unsigned char byte = 0;
    int last = 0;
    // Drains the pipe: SIGINT followed by SIGTERM gives one call, with SIGTERM.
    while (::read(pipeRead, &byte, 1) == 1) {
        last = byte;
    }
    if (last != 0 && onSignal_) {
        onSignal_(last);
    }
}

} // namespace cw
