#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace cw {

// SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) as a call on the GUI
// thread: the handler only writes the signal's number into a pipe, which a QSocketNotifier
// reads in the event loop. One at a time in a process; the destructor puts the default
// actions back.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readPipe();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace cw
