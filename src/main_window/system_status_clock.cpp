#include "main_window/clock_status_bar.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace cw {
namespace {

// Waits for a wall-clock moment. A timer on the monotonic clock would miss a clock that is set
// or a machine that sleeps; a Linux timerfd on the real-time clock fires at the moment itself
// and is cancelled when the clock is set, which wakes the bar to show the new time.
class SystemStatusClock final : public StatusClock {
public:
    SystemStatusClock() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer); // a coarse timer may be seconds late at a minute
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
#ifdef __linux__
        fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                             [this] { onTimerFdReadable(); });
        }
#endif
    }

    ~SystemStatusClock() override {
#ifdef __linux__
        notifier_.reset();
        if (fd_ >= 0) {
            ::close(fd_);
        }
#endif
    }

    QDateTime now() const override {
        return QDateTime::currentDateTime();
    }

    void wakeAt(const QDateTime& at, std::function<void()> wake) override {
        wake_ = std::move(wake);
        timer_.stop();
        if (armTimerFd(at)) {
            return;
        }
        const qint64 ms = std::clamp<qint64>(QDateTime::currentDateTime().msecsTo(at), 0, INT_MAX);
        timer_.start(int(ms));
    }

private:
    void fire() {
        if (auto wake = std::exchange(wake_, nullptr)) {
            wake();
        }
    }

#ifdef __linux__
    bool armTimerFd(const QDateTime& at) {
        if (fd_ < 0) {
            return false;
        }
        const qint64 ms = std::max<qint64>(at.toMSecsSinceEpoch(), 1);
        itimerspec spec{};
        spec.it_value.tv_sec = time_t(ms / 1000);
        spec.it_value.tv_nsec = long(ms % 1000) * 1000000L;
        const int flags = TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET;
        if (timerfd_settime(fd_, flags, &spec, nullptr) == 0) {
            return true;
        }
        if (errno == ECANCELED) {
            // The clock was set since the last wait: take the notice and arm afresh.
            drainTimerFd();
            return timerfd_settime(fd_, flags, &spec, nullptr) == 0;
        }
        return false;
    }

    // True when the timer expired or the clock was set; false when there was nothing to read.
    bool drainTimerFd() {
        std::uint64_t expirations = 0;
        const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
        return n == ssize_t(sizeof expirations) || (n < 0 && errno == ECANCELED);
    }

    void onTimerFdReadable() {
        if (drainTimerFd()) {
            fire();
        }
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
#else
    bool armTimerFd(const QDateTime&) {
        return false;
    }
#endif

    QTimer timer_;
    std::function<void()> wake_;
};

} // namespace

std::unique_ptr<StatusClock> makeSystemStatusClock() {
    return std::make_unique<SystemStatusClock>();
}

} // namespace cw
