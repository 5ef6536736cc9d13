/*
 * Checks the status bar's time and date panels against a clock set by hand, so minute turns,
 * midnight and clock jumps need no real waiting. The bar takes ownership of a StatusClock, shows
 * what now() reads and passes wakeAt() the moment of its next refresh; FakeClock holds that
 * callback until a test fires it. BarWithFakeClock joins the two and keeps a plain pointer to the
 * clock. The MainWindowStatusBar tests look at the bar inside the real window, and the last test
 * runs the system clock against real time. Expected texts such as "10:32 PM" are US English short
 * formats.
 */
#include "main_window/clock_status_bar.h"
#include "main_window/frm_data_ent.h"
#include "support/accessible_events.h"
#include "support/recording_window_services.h"
#include "support/test_support.h"

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Seconds and milliseconds default to 0, so at(1996, 12, 16, 10, 5) is exactly the turn of a
// minute, the form in which expected wake-ups are written.
QDateTime at(int year, int month, int day, int h, int m, int s = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms));
}

// A clock the test sets by hand; it records every wake-up the bar asks for and wakes the bar
// only when the test says so.
class FakeClock : public StatusClock {
public:
    explicit FakeClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime now() const override { return now_; }
    // Only the newest callback is kept, while `requested` grows with each call, so a test sees
    // both how many wake-ups were asked for and for which moments.
    void wakeAt(const QDateTime& when, std::function<void()> wake) override {
        requested.append(when);
        wake_ = std::move(wake);
    }
    // The pending wake-up happens while the clock reads `t`.
    void wakeWithClockAt(const QDateTime& t) {
        // The time is set before the callback runs, so that a now() called from inside it reads
        // `t`.
        now_ = t;
        ASSERT_TRUE(wake_) << "the bar asked for no wake-up";
        // The callback is moved out and the slot emptied before the call, because the bar asks for
        // its next wake-up from inside it. Clearing the slot afterwards would wipe out that new
        // request.
        std::exchange(wake_, nullptr)();
    }
    QList<QDateTime> requested;

private:
    QDateTime now_;
    std::function<void()> wake_;
};

struct BarWithFakeClock {
    // The same 623 by 23 pixels that the bar has at the foot of the main window.
    explicit BarWithFakeClock(const QDateTime& now) : bar(adopt(now)) { bar.resize(623, 23); }
    QString time() const { return bar.timePanel()->text(); }
    QString date() const { return bar.datePanel()->text(); }

    // Must be declared before `bar`: adopt() sets this pointer while `bar` is being built, and
    // with the order reversed the nullptr initialiser would run later and wipe it out.
    FakeClock* clock = nullptr;
    ClockStatusBar bar;

private:
    // Hands the clock over as the base type and keeps a plain pointer to it, which is good for as
    // long as the bar keeps this clock.
    std::unique_ptr<StatusClock> adopt(const QDateTime& now) {
        auto owned = std::make_unique<FakeClock>(now);
        clock = owned.get();
        return owned;
    }
};

TEST(ClockStatusBar, TimeFormatsShowHoursAndMinutesOnly) {
    // The 42 seconds may show in none of the results, and the hour 13 tells a 24-hour format,
    // "13:07", from a 12-hour one, "1:07 PM".
    const QTime at(13, 7, 42);
    // The C locale's short format carries seconds; the panel must not.
    EXPECT_EQ(QLocale::c().toString(at, hoursAndMinutesFormat(QLocale::c())), "13:07");
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(german.toString(at, hoursAndMinutesFormat(german)), "13:07");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString shown = us.toString(at, hoursAndMinutesFormat(us));
    // Only the two ends are compared, which leaves open which space character the locale data puts
    // before PM.
    EXPECT_TRUE(shown.startsWith("1:07")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("PM")) << shown.toStdString();
}

TEST(ClockStatusBar, ShowsTheClocksTimeAndDateAndSleepsToTheNextMinute) {
    BarWithFakeClock b(at(1996, 12, 16, 22, 32, 10, 250));
    EXPECT_EQ(b.time(), "10:32 PM");
    EXPECT_EQ(b.date(), "12/16/96");
    ASSERT_EQ(b.clock->requested.size(), 1);
    // From 22:32:10.250 the wake-up is the turn to 22:33, not one minute later than now, which
    // would be 22:33:10.250.
    EXPECT_EQ(b.clock->requested.at(0), at(1996, 12, 16, 22, 33));
}

TEST(ClockStatusBar, WakesOnceAMinuteAtEachMinutesTurn) {
    BarWithFakeClock b(at(1996, 12, 16, 10, 4, 30, 250));
    EXPECT_EQ(b.time(), "10:04 AM");
    b.clock->wakeWithClockAt(at(1996, 12, 16, 10, 5, 0, 0));
    EXPECT_EQ(b.time(), "10:05 AM");
    // Three milliseconds late, as a real timer may be. The next request is still exactly 10:07, so
    // lateness does not add up from minute to minute.
    b.clock->wakeWithClockAt(at(1996, 12, 16, 10, 6, 0, 3));
    EXPECT_EQ(b.time(), "10:06 AM");
    // One wake-up asked for per minute shown, each exactly at a minute's turn: no work between.
    const QList<QDateTime> expected = {at(1996, 12, 16, 10, 5), at(1996, 12, 16, 10, 6),
                                       at(1996, 12, 16, 10, 7)};
    EXPECT_EQ(b.clock->requested, expected);
    EXPECT_TRUE(b.bar.findChildren<QTimer*>().isEmpty());
}

TEST(ClockStatusBar, TurnsTheDateAtMidnight) {
    BarWithFakeClock b(at(1996, 12, 31, 23, 59, 40));
    EXPECT_EQ(b.time(), "11:59 PM");
    EXPECT_EQ(b.date(), "12/31/96");
    // The boundary after 23:59:40 carries through hour, day, month and year at once.
    ASSERT_EQ(b.clock->requested.last(), at(1997, 1, 1, 0, 0));
    b.clock->wakeWithClockAt(at(1997, 1, 1, 0, 0));
    EXPECT_EQ(b.time(), "12:00 AM");
    EXPECT_EQ(b.date(), "1/1/97");
}

TEST(ClockStatusBar, FollowsAClockThatJumpsOrWakesItEarly) {
    BarWithFakeClock b(at(1996, 12, 16, 10, 4, 30));
    // Woken before the minute is out: the same minute stays, and the next wake-up is not sooner.
    b.clock->wakeWithClockAt(at(1996, 12, 16, 10, 4, 45));
    EXPECT_EQ(b.time(), "10:04 AM");
    EXPECT_EQ(b.clock->requested.last(), at(1996, 12, 16, 10, 5));
    // The clock is set back an hour, then forward past midnight.
    b.clock->wakeWithClockAt(at(1996, 12, 16, 9, 15, 20, 500));
    EXPECT_EQ(b.time(), "9:15 AM");
    // The request follows from what the clock reads now, 9:15:20.500 giving 9:16, and not from the
    // 10:05 asked for earlier.
    EXPECT_EQ(b.clock->requested.last(), at(1996, 12, 16, 9, 16));
    // Midnight passed without a wake-up of its own, so the date has to follow on a wake-up at any
    // time of day.
    b.clock->wakeWithClockAt(at(1996, 12, 17, 14, 40, 5));
    EXPECT_EQ(b.time(), "2:40 PM");
    EXPECT_EQ(b.date(), "12/17/96");
    EXPECT_EQ(b.clock->requested.last(), at(1996, 12, 17, 14, 41));
}

// A screen reader reads each panel by what it is and what it shows.
TEST(ClockStatusBar, EachPanelGivesAScreenReaderItsNameAndItsText) {
    BarWithFakeClock b(at(1996, 12, 16, 19, 14, 30));
    struct Case {
        QLabel* panel;
        const char* name;
        const char* before;
        const char* after;
    };
    // The second round wakes the bar at midnight, the one moment that changes both panels
    // together.
    const Case cases[] = {{b.bar.timePanel(), "Time", "7:14 PM", "12:00 AM"},
                          {b.bar.datePanel(), "Date", "12/16/96", "12/17/96"}};
    for (const bool later : {false, true}) {
        if (later) {
            b.clock->wakeWithClockAt(at(1996, 12, 17, 0, 0));
        }
        for (const Case& c : cases) {
            const QString shown = later ? c.after : c.before;
            QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(c.panel);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->text(QAccessible::Name), c.name);
            EXPECT_EQ(panel->text(QAccessible::Value), shown);
            EXPECT_EQ(panel->text(QAccessible::Description), shown);
            ASSERT_NE(panel->textInterface(), nullptr) << c.name;
            EXPECT_EQ(panel->textInterface()->characterCount(), shown.size());
            // The end offset is exclusive, so 0 to size() takes in the whole text.
            EXPECT_EQ(panel->textInterface()->text(0, int(shown.size())), shown);
        }
    }
}

// Each change is announced to a listening reader; a panel that shows the same text again
// is not. Accessibility is only ever on with a platform bridge: ctest runs this under X11.
TEST(ClockStatusBar, AnnouncesEachChangeToAListeningReader) {
    // Listening starts before the bar is built, so the texts it sets at the start are recorded
    // too: they are the first entries in the lists below.
    const test::AccessibleEvents events;
    if (!QAccessible::isActive()) {
        GTEST_SKIP() << "no accessibility bridge on this platform";
    }
    BarWithFakeClock b(at(1996, 12, 16, 23, 59, 30));
    b.clock->wakeWithClockAt(at(1996, 12, 17, 0, 0));
    b.clock->wakeWithClockAt(at(1996, 12, 17, 0, 1));
    const QStringList times = {"11:59 PM", "12:00 AM", "12:01 AM"};
    EXPECT_EQ(events.textsFor(b.bar.timePanel(), QAccessible::TextUpdated), times);
    EXPECT_EQ(events.textsFor(b.bar.timePanel(), QAccessible::ValueChanged), times);
    // Three refreshes but two dates: the one at 0:01 sets 12/17/96 again and must add no event.
    const QStringList dates = {"12/16/96", "12/17/96"};
    EXPECT_EQ(events.textsFor(b.bar.datePanel(), QAccessible::TextUpdated), dates);
}

TEST(ClockStatusBar, NextMinuteBoundaryIsTheFirstWholeMinuteAfter) {
    struct Case {
        QDateTime from, next;
    };
    // A moment that is itself a whole minute gives the following one, 10:05:00.000 going to 10:06;
    // otherwise the bar would ask to be woken at a moment already reached. The last row crosses
    // into a leap day.
    const Case cases[] = {
        {at(1996, 12, 16, 10, 4, 30, 250), at(1996, 12, 16, 10, 5)},
        {at(1996, 12, 16, 10, 4, 59, 999), at(1996, 12, 16, 10, 5)},
        {at(1996, 12, 16, 10, 5, 0, 0), at(1996, 12, 16, 10, 6)},
        {at(1996, 12, 16, 10, 5, 0, 1), at(1996, 12, 16, 10, 6)},
        {at(1996, 12, 31, 23, 59, 59, 500), at(1997, 1, 1, 0, 0)},
        {at(2024, 2, 28, 23, 59, 1), at(2024, 2, 29, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextMinuteBoundary(c.from), c.next)
            << c.from.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(ClockStatusBar, DropsTemporaryMessages) {
    BarWithFakeClock b(at(1996, 12, 16, 10, 4, 30));
    // The bar has to be shown first, since isVisible() is false for the children of a hidden
    // window. A QStatusBar normally hides its ordinary widgets while a temporary message is up.
    b.bar.show();
    b.bar.showMessage(QStringLiteral("Print Record"));
    EXPECT_EQ(b.bar.currentMessage(), QString());
    b.bar.showMessage(QStringLiteral("Goto Next Record"), 5000);
    EXPECT_EQ(b.bar.currentMessage(), QString());
    EXPECT_TRUE(b.bar.timePanel()->isVisible());
    EXPECT_TRUE(b.bar.datePanel()->isVisible());
    EXPECT_EQ(b.time(), "10:04 AM");
    EXPECT_EQ(b.date(), "12/16/96");
}

class MainWindowStatusBar : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use `bar` without
    // checking it again.
    void SetUp() override {
        bar = qobject_cast<ClockStatusBar*>(window.StatusBar1());
        ASSERT_NE(bar, nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    test::TempCurrentDir dir;
    RecordingWindowServices services;
    // Declared after the folder and the services, so it is destroyed before them.
    frmDataEnt window{services, dir.file(QStringLiteral("Cratewise Data.cwf"))};
    ClockStatusBar* bar = nullptr;
};

TEST_F(MainWindowStatusBar, SpansTheFootWithTwoEqualCentredPanels) {
    EXPECT_EQ(bar->objectName(), "StatusBar1");
    EXPECT_EQ(bar->geometry(), QRect(0, 403, 623, 23));
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    QLabel* time = bar->timePanel();
    QLabel* date = bar->datePanel();
    EXPECT_EQ(time->alignment(), Qt::AlignCenter);
    EXPECT_EQ(date->alignment(), Qt::AlignCenter);
    // QRect::right() is the last column inside the rectangle, so a strict less-than means that the
    // panels do not overlap.
    EXPECT_LT(time->geometry().right(), date->geometry().left());
    // An odd number of pixels cannot be shared out evenly, hence the one pixel allowed.
    EXPECT_NEAR(time->width(), date->width(), 1);
    // Between them they take the bar's width but for the frames around them.
    EXPECT_GE(time->width() + date->width(), bar->width() - 16);
    EXPECT_LE(date->geometry().right(), bar->width());
}

TEST_F(MainWindowStatusBar, ShowsTheSystemsTimeAndDate) {
    // Read the clock on both sides, so a minute turning during the test does not matter.
    const QDateTime before = QDateTime::currentDateTime();
    const QString shownTime = bar->timePanel()->text();
    const QString shownDate = bar->datePanel()->text();
    const QDateTime after = QDateTime::currentDateTime();
    const QLocale locale;
    EXPECT_TRUE(shownTime == locale.toString(before.time(), QLocale::ShortFormat) ||
                shownTime == locale.toString(after.time(), QLocale::ShortFormat))
        << shownTime.toStdString();
    EXPECT_TRUE(shownDate == locale.toString(before.date(), QLocale::ShortFormat) ||
                shownDate == locale.toString(after.date(), QLocale::ShortFormat))
        << shownDate.toStdString();
}

TEST_F(MainWindowStatusBar, TakesAnInjectedClock) {
    auto clock = std::make_unique<FakeClock>(at(1996, 12, 16, 22, 32));
    // Fetched before the move, after which the bar owns the clock. The new time has to show
    // without any wake-up, and setClock must also ask the new clock for one, or wakeWithClockAt
    // would fail.
    FakeClock* fake = clock.get();
    bar->setClock(std::move(clock));
    EXPECT_EQ(bar->timePanel()->text(), "10:32 PM");
    EXPECT_EQ(bar->datePanel()->text(), "12/16/96");
    fake->wakeWithClockAt(at(1996, 12, 16, 22, 33));
    EXPECT_EQ(bar->timePanel()->text(), "10:33 PM");
}

TEST(SystemStatusClock, WakesAtTheRequestedMomentAndOnlyForTheLatestRequest) {
    auto clock = makeSystemStatusClock();
    const QDateTime start = QDateTime::currentDateTime();
    bool replacedWoke = false;
    QDateTime wokeAt;
    // Due at 60 ms, well before the second request's 150, so if it survived its replacement it
    // would have set the flag by the time the wait ends.
    clock->wakeAt(start.addMSecs(60), [&] { replacedWoke = true; });
    const QDateTime target = start.addMSecs(150);
    clock->wakeAt(target, [&] { wokeAt = QDateTime::currentDateTime(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return wokeAt.isValid(); }, 5000));
    // There is no upper limit, as a busy machine may wake late. Waking early is what counts,
    // because the bar would then still read the old minute.
    EXPECT_GE(wokeAt, target);
    EXPECT_FALSE(replacedWoke);
    // A moment already past wakes at once.
    bool late = false;
    clock->wakeAt(start, [&] { late = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return late; }, 5000));
}

} // namespace
} // namespace cw
