#pragma once

#include <QDateTime>
#include <QStatusBar>
#include <functional>
#include <memory>

class QLabel;
class QLocale;

namespace cw {

// Where the status bar learns the time, and how it sleeps until the next minute.
// The locale's short time format with the seconds left out.
QString hoursAndMinutesFormat(const QLocale& locale);

class StatusClock {
public:
    virtual ~StatusClock() = default;
    virtual QDateTime now() const = 0;
    // Calls `wake` once when the wall clock reaches `at`, or as soon as the system clock is set
    // (a jump either way). A later call replaces a wake-up that has not happened yet.
    virtual void wakeAt(const QDateTime& at, std::function<void()> wake) = 0;
};

// The system's clock. On Linux it waits on the real-time clock itself, so suspend and clock
// changes are noticed at once; elsewhere a precise single-shot timer does the waiting.
std::unique_ptr<StatusClock> makeSystemStatusClock();

// The first whole minute after `t`, in local time.
QDateTime nextMinuteBoundary(const QDateTime& t);

// The status bar of two equal, centred panels: the time (hours and minutes) and today's date,
// in the system's short formats. It keeps them current by itself, waking once a minute at the
// minute's turn, and shows nothing else: temporary messages such as status tips are dropped.
class ClockStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ClockStatusBar(QWidget* parent = nullptr);
    explicit ClockStatusBar(std::unique_ptr<StatusClock> clock, QWidget* parent = nullptr);
    ~ClockStatusBar() override;

    // Replaces the clock and shows its time at once.
    void setClock(std::unique_ptr<StatusClock> clock);

    QLabel* timePanel() const { return timePanel_; }
    QLabel* datePanel() const { return datePanel_; }

private:
    // Shows the clock's time and date and sleeps until the next minute.
    void showNow();

    std::unique_ptr<StatusClock> clock_;
    QLabel* timePanel_ = nullptr;
    QLabel* datePanel_ = nullptr;
};

} // namespace cw
