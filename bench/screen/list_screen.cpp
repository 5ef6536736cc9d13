/*
 * Works the album list window with keys and pointer motions and times each action by reading the
 * window's pixels until they show its result. open() must come first, as it finds the window and
 * the layout from which the other steps grab the rows and the count. The steps share error_: after
 * the first failure each further step returns at once, with -1 or nothing. Most waits compare a
 * read with the one before it and take two equal reads as settled, while a drag or an Enter ends
 * at the first change.
 */
#include "list_screen.h"

#include "list_layout.h"
#include "pixels.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

const std::string kListName = "Albums";
// Rows of text: a row of names is hundreds of dark pixels; the grid's lines have none, and a
// screenful of pending rows (an "…" in each) a few dozen.
constexpr int kTextPixels = 300;
// The rows changed: more columns than a caret or a focus frame.
constexpr int kChangedColumns = 20;
// A count's digits can grow by this much (",234,567") without a "(searching…)" after them.
constexpr int kDigitsRoom = 56;
// A drag's motion, and Enter, that show nothing within this long have failed.
constexpr auto kMoveLimit = 2s;

// The sum of the three channels' differences, 0 to 765; the top byte is left out. White against
// 0xF5F5F5 gives 3 x 10 = 30, which waitForRows still takes as the table's white.
int channelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
    return d;
}

// An empty first image matches nothing, not even another empty one, so a read that gave no pixels
// cannot pass as settled.
bool same(const Image& a, const Image& b) {
    return !a.empty() && a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The default for the end is evaluated at each call, so leaving it out means the moment of the
// call.
double msSince(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

ListScreen::ListScreen(XClient& x, CratewiseScreen& main) : x_(x), main_(main) {}

void ListScreen::dump(const std::string& name, const Image& image) {
    dumpForLooking(name + "-" + std::to_string(++dumps_), image);
}

// Keeps the first message, since later failures may only follow from it. The -1 lets a timing
// method return the call's result directly.
double ListScreen::fail(const std::string& what) {
    if (error_.empty()) {
        error_ = what;
    }
    return -1;
}

Image ListScreen::rows() {
    return x_.grab(list_, layout_.rows);
}

Image ListScreen::count() {
    return x_.grab(list_, layout_.count);
}

// Both the limit and the result count from the given start, not from the call. The clock is read
// before each grab, so with equal reads begun at 40 and 48 ms the result is 40. Reaching the limit
// sets no error, which leaves the wording to the caller; a vanished window does set one.
double ListScreen::waitForRows(Clock::time_point from, std::chrono::milliseconds limit,
                               const Image* unlike) {
    Image last;
    Clock::time_point lastAt{};
    while (Clock::now() - from < limit) {
        const Clock::time_point at = Clock::now();
        Image now = rows();
        if (now.empty()) {
            return fail("the list window went while its rows were awaited");
        }
        // On the table's white: a window not painted yet shows what was beneath it.
        const bool text =
            channelDistance(commonColour(now), 0xFFFFFFu) <= 30 && darkPixels(now) >= kTextPixels;
        // Without the comparison, the old rows, still painted and steady just after a click, would
        // pass as the answer.
        const bool changed = !unlike || differingColumns(now, *unlike) >= kChangedColumns;
        if (text && changed && same(now, last)) {
            shown_ = std::move(now);
            return msSince(from, lastAt);
        }
        last = std::move(now);
        lastAt = at;
        x_.pump();
    }
    return -1;
}

// Gives up after 100 rounds of 20 ms, about 2 s, and then returns the last read though it never
// settled. A caller that needs a certain text must check the image itself.
Image ListScreen::settledCount() {
    Image last = count();
    for (int i = 0; i < 100; ++i) {
        x_.idle(20ms);
        Image now = count();
        if (same(now, last)) {
            return now;
        }
        last = std::move(now);
    }
    return last;
}

double ListScreen::open() {
    if (!error_.empty()) {
        return -1;
    }
    main_.focusOn(main_.mainWindow());
    const Clock::time_point pressed = Clock::now();
    x_.key('b', {keys::Control});
    while (Clock::now() - pressed < 10s && !list_) {
        x_.pump();
        // The time of mapping rules out a window of this name that was there before the key.
        if (const TrackedWindow* w = x_.find([&](const TrackedWindow& t) {
                return t.mapped && t.name == kListName && t.mappedAt >= pressed;
            })) {
            list_ = w->id;
        } else {
            std::this_thread::sleep_for(200us);
        }
    }
    if (!list_) {
        return fail("Ctrl+B opened no \"Albums\" window; windows seen:" + main_.windowsSeen());
    }
    int width = 0, height = 0;
    x_.size(list_, width, height);
    // Its parts, once the window has painted enough to show them; then its rows.
    while (Clock::now() - pressed < 10s) {
        const Image all = x_.grab(list_, {0, 0, width, height});
        if (!all.empty() && locateList(all, layout_)) {
            break;
        }
        x_.pump();
    }
    // locateList fills the layout only when it succeeds, and then with rows at least 300 wide, so
    // a width of 0 means that it was never found.
    if (layout_.rows.width == 0) {
        dump("open-failed", x_.grab(list_, {0, 0, width, height}));
        return fail("the \"Albums\" window showed no table and scroll bar in 10 s");
    }
    // Timed from the key, so the figure takes in the window's opening and the search for its
    // layout, and all of them share the same 10 s.
    const double shown = waitForRows(pressed, 10s);
    if (shown < 0) {
        return fail("the \"Albums\" window's rows showed no text in 10 s");
    }
    dump("open", shown_);
    // Below the main window's boxes, which Enter is timed by, and inside the screen.
    int screenWidth = 0, screenHeight = 0;
    x_.screenSize(screenWidth, screenHeight);
    // Against the screen's lower edge: on a screen 1080 high a list of 700 goes to y = 380. One
    // taller than the screen goes to 0.
    x_.move(list_, 0, std::max(0, screenHeight - height));
    x_.idle(200ms);
    main_.focusMoved();
    main_.focusOn(list_);
    // Only makes sure that the rows are back before the next step; the figure returned is the one
    // from before the move.
    if (waitForRows(Clock::now(), 5s) < 0) {
        return fail("the \"Albums\" window's rows did not show again after it was moved");
    }
    return shown;
}

std::vector<double> ListScreen::drag(const std::vector<double>& fractions) {
    std::vector<double> times;
    if (!error_.empty()) {
        return times;
    }
    // On the handle, which sits just above the groove while the list is at its top.
    const int pressY = layout_.grooveTop - 6;
    // The free groove below the handle at the start. With the groove from 60 to 459 it is 400
    // pixels, so a fraction of 0.25 puts the pointer 100 below the press.
    const int travel = layout_.grooveBottom + 1 - layout_.grooveTop;
    x_.press(list_, layout_.scrollX, pressY);
    x_.idle(50ms);
    for (const double f : fractions) {
        // The rows must be still before the next motion, or a late repaint from the last one would
        // be timed as its answer. After 50 rounds the latest read serves as it is.
        Image before = rows();
        for (int i = 0; i < 50; ++i) {
            x_.idle(2ms);
            Image again = rows();
            if (same(again, before)) {
                break;
            }
            before = std::move(again);
        }
        const Clock::time_point moved = Clock::now();
        // Each place is reckoned from the press, not from the last place. A fraction that repeats
        // the one before it would move nothing and run into the limit.
        x_.moveTo(list_, layout_.scrollX, pressY + int(f * travel));
        double ms = -1;
        while (Clock::now() - moved < kMoveLimit) {
            const Image now = rows();
            if (now.empty()) {
                break;
            }
            if (differingColumns(now, before) >= kChangedColumns) {
                ms = msSince(moved);
                dump("drag", now);
                break;
            }
        }
        if (ms < 0) {
            // Leaves the loop rather than the method, so that the button is still released and the
            // times so far are returned.
            fail("a drag of the scroll bar to " + std::to_string(int(f * 100)) +
                 "% did not change the rows");
            break;
        }
        times.push_back(ms);
    }
    x_.release();
    x_.idle(100ms);
    return times;
}

ListTimes ListScreen::filter(const std::string& term) {
    ListTimes t;
    if (!error_.empty()) {
        return t;
    }
    main_.focusOn(list_);
    const Image allCount = settledCount();
    // Where the count's text ends while nothing is searched: the measure for telling a finished
    // count from one with "(searching…)" after it.
    const int allEdge = lastInkColumn(allCount, commonColour(allCount));
    x_.key('f', {keys::Control}); // the filter box, its text selected
    x_.idle(30ms);
    // A letter before the term that no album has with it: a search that shows no rows. It
    // has ended when the count reads "0 of N albums", without "(searching…)" after it.
    if (!x_.type("q" + term)) {
        fail("the term \"" + term + "\" cannot be typed");
        return t;
    }
    Image missCount;
    int missEdge = -1;
    for (const Clock::time_point typed = Clock::now(); Clock::now() - typed < 30s;) {
        missCount = settledCount();
        missEdge = lastInkColumn(missCount, commonColour(missCount));
        // Finished means changed from the full count and hardly longer: with allEdge at 150, an
        // edge up to 206 passes and a longer text is taken as still searching.
        if (!same(missCount, allCount) && missEdge >= 0 && missEdge <= allEdge + kDigitsRoom) {
            break;
        }
        // Back to -1, so that running out of time can be told from a count that was accepted.
        missEdge = -1;
    }
    if (missEdge < 0) {
        fail("a filter that matches nothing still said it was searching after 30 s");
        return t;
    }
    dump("filter-miss-count", missCount);
    // Serves only to choose the message on failure: whether the rows changed at all.
    const Image emptyRows = rows();
    // The caret goes before the extra letter, so that a single Delete turns the filter from no
    // match into the whole term. Both figures thus have one key as their start.
    x_.key(keys::Home);
    x_.idle(30ms);
    const Clock::time_point pressed = Clock::now();
    x_.key(keys::Delete);
    bool rowsSeen = false;
    Image lastRows;
    Clock::time_point lastRowsAt{};
    // The rows and the count are watched side by side, as either may be done first; each is no
    // longer read once it has its time.
    while (Clock::now() - pressed < 30s && (t.first < 0 || t.whole < 0)) {
        if (t.first < 0) {
            const Clock::time_point at = Clock::now();
            Image now = rows();
            rowsSeen = rowsSeen || differingColumns(now, emptyRows) >= kChangedColumns;
            if (darkPixels(now) >= kTextPixels && same(now, lastRows)) {
                t.first = msSince(pressed, lastRowsAt);
                dump("filter", now);
            }
            lastRows = std::move(now);
            lastRowsAt = at;
        }
        if (t.whole < 0) {
            const Clock::time_point at = Clock::now();
            const Image c = count();
            const int edge = lastInkColumn(c, commonColour(c));
            // The edge is now measured from the miss's count: with missEdge at 140, up to 196
            // passes. A second equal read guards against a half-painted text, and the time is that
            // of the first.
            if (!same(c, missCount) && edge >= 0 && edge <= missEdge + kDigitsRoom &&
                same(count(), c)) {
                t.whole = msSince(pressed, at);
                dump("filter-count", c);
            }
        }
        x_.pump();
    }
    // A figure already found stays in the result when the other one fails.
    if (t.first < 0) {
        fail(rowsSeen ? "the filter's matches showed no rows of text in 30 s"
                      : "the filter showed no matches in 30 s");
    } else if (t.whole < 0) {
        fail("the filter's count still said it was searching after 30 s");
    }
    return t;
}

bool ListScreen::clearFilter() {
    if (!error_.empty()) {
        return false;
    }
    main_.focusOn(list_);
    x_.key('f', {keys::Control});
    x_.key(keys::Escape);
    if (waitForRows(Clock::now(), 10s) < 0) {
        fail("Esc in the filter showed no rows");
        return false;
    }
    // Only the wait matters here; the image is not used.
    settledCount();
    return true;
}

ListTimes ListScreen::sortByArtist() {
    ListTimes t;
    if (!error_.empty()) {
        return t;
    }
    main_.focusOn(list_);
    // Rows and count are read before the click, as what the sorted ones are told from.
    const Image before = rows();
    const Image shownCount = settledCount();
    // Artist is the first column: its header's left part.
    const int x = layout_.rows.x + 40;
    const int y = (layout_.headerTop + layout_.headerBottom) / 2;
    const Clock::time_point clicked = Clock::now();
    x_.click(list_, x, y);
    t.first = waitForRows(clicked, 60s, &before);
    if (t.first < 0) {
        fail("the rows did not change to a sorted order within 60 s of the Artist header's "
             "click");
        return t;
    }
    dump("sort-before", before);
    dump("sort", shown_);
    // The count says "Sorting … by Artist…" until the whole order is read, then what it said.
    bool differed = false;
    // The count must first differ and then match its old text. Otherwise the first read, taken
    // before "Sorting…" was painted, would end the wait at once.
    while (Clock::now() - clicked < 120s) {
        const Clock::time_point at = Clock::now();
        const Image c = count();
        if (!same(c, shownCount)) {
            differed = true;
        } else if (differed) {
            t.whole = msSince(clicked, at);
            break;
        }
        x_.idle(1ms);
    }
    if (t.whole < 0) {
        fail(differed ? "the count still said it was sorting after 120 s"
                      : "the count never said it was sorting");
    }
    return t;
}

double ListScreen::enter() {
    if (!error_.empty()) {
        return -1;
    }
    main_.focusOn(list_);
    // Moves to another row first, so that Enter has a different record to show.
    x_.key(keys::Down);
    x_.idle(60ms);
    // The main window's boxes must be still before the key, for the same reason as the rows in
    // drag().
    Image before = main_.recordTexts();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(1ms);
        Image again = main_.recordTexts();
        if (same(again, before)) {
            break;
        }
        before = std::move(again);
    }
    const Clock::time_point pressed = Clock::now();
    x_.key(keys::Return);
    double ms = -1;
    while (Clock::now() - pressed < kMoveLimit) {
        // Three columns are enough for a changed text and more than a blinking caret's one.
        if (differingColumns(main_.recordTexts(), before) >= 3) {
            ms = msSince(pressed);
            break;
        }
    }
    // The program raised the main window and gave it the keyboard.
    main_.focusMoved();
    x_.idle(50ms);
    // A miss gives -1 without setting error_, so the caller may go on to the next row; two
    // neighbouring rows can look alike.
    return ms;
}

} // namespace cw::bench::screen
