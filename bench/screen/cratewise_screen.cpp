#include "cratewise_screen.h"

#include "app/frm_splash.h"
#include "main_window/frm_data_ent.h"
#include "pixels.h"
#include "services/twips.h"

#include <thread>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

// Where the main window puts things, in twips, as it lays itself out: its client area (the
// window's foot, under the menu bar), the Artist and Title boxes, the Artist caption; and the
// Find dialog's search box.
constexpr QSize kClientArea = twipsSize(9345, 6390);
constexpr QRect kArtistBox = twipsRect(2160, 1200, 2295, 285);
constexpr QRect kTitleBox = twipsRect(2160, 1560, 2295, 285);
constexpr QRect kArtistCaption = twipsRect(120, 1200, 1815, 255);
constexpr QRect kSearchBox = twipsRect(2520, 360, 3255, 375);
// Inside a box's frame: where its text is painted.
constexpr int kFrame = 3;
// A changed record: more columns than a text caret's blink.
constexpr int kChangedColumns = 3;
// Text painted: more columns than a caret.
constexpr int kInkColumns = 4;
// A page's text painted: strokes of a few letters on the paper (a line of the page has
// hundreds).
constexpr int kPrintedInk = 50;

const std::string kSplashName = kVersionCaption.toStdString();
const std::string kMainName = kMainCaption.toStdString();

} // namespace

CratewiseScreen::CratewiseScreen(XClient& x, ProgramRun& run) : x_(x), run_(run) {}

double CratewiseScreen::elapsedMs(Clock::time_point from) const {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Skips the request and its 100 ms wait when the window already has the keyboard. Code after which
// the focus may have moved sets focused_ to 0, which makes the next call ask again.
void CratewiseScreen::focusOn(xcb_window_t window) {
    if (focused_ != window) {
        x_.focus(window);
        x_.idle(100ms);
        focused_ = window;
    }
}

// Lists windows that were mapped at some time, even if gone by now. Each entry starts with a
// space, so callers append the result straight after their colon.
std::string CratewiseScreen::windowsSeen() const {
    std::string seen;
    for (const TrackedWindow& w : x_.windows()) {
        if (w.maps > 0 && !w.frame) {
            seen += " [" + (w.name.empty() ? std::string("unnamed") : w.name) +
                    (w.mapped ? ", mapped" : ", unmapped") +
                    (w.overrideRedirect ? ", override-redirect" : "") +
                    (w.transientFor ? ", transient" : "") + "]";
        }
    }
    return seen.empty() ? " none" : seen;
}

// Returns false in every case, so that a bool method can end with "return fail(...)". The first
// message wins, because later failures often follow from it.
bool CratewiseScreen::fail(const std::string& what) {
    if (error_.empty()) {
        error_ = what;
    }
    return false;
}

// False has two meanings here: with error_ empty the window is not up yet and the caller polls on;
// with error_ set its size is wrong and waiting is pointless.
bool CratewiseScreen::locateMainWindow() {
    const TrackedWindow* w = x_.find([](const TrackedWindow& t) {
        return t.mapped && !t.overrideRedirect && t.transientFor == 0 && t.name == kMainName;
    });
    if (!w) {
        return false;
    }
    int width = 0, height = 0;
    if (!x_.size(w->id, width, height)) {
        return false;
    }
    // The width must match exactly, while the height must exceed the client area's because the
    // menu bar sits above it.
    if (width != kClientArea.width() || height <= kClientArea.height()) {
        return fail("the main window is " + std::to_string(width) + "x" + std::to_string(height) +
                    ", not its layout's size: is Qt scaling it?");
    }
    main_ = w->id;
    // What is left above the client area is the menu bar: a window 24 pixels taller than the area
    // gives 24.
    clientTop_ = height - kClientArea.height();
    return true;
}

// Times are in milliseconds from the program's start, and a negative splash time means not seen
// yet. The timeout also counts from that start, not from this call.
bool CratewiseScreen::waitForFirstRecord(bool empty, StartupTimes& times,
                                         std::chrono::seconds timeout) {
    const Clock::time_point start = run_.started();
    auto ms = [start](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    const QRect box =
        empty ? kArtistCaption : kArtistBox.adjusted(kFrame, kFrame, -kFrame, -kFrame);
    while (Clock::now() - start < timeout) {
        x_.pump();
        // Both times come from the tracked events, so a splash that came and went between two
        // passes is still timed correctly. The check against start leaves out a splash mapped
        // before this run.
        if (times.splashMapped < 0 || times.splashUnmapped < 0) {
            if (const TrackedWindow* s = x_.find([start](const TrackedWindow& t) {
                    return t.name == kSplashName && t.maps > 0 && t.mappedAt >= start;
                })) {
                times.splashMapped = ms(s->mappedAt);
                if (!s->mapped) {
                    times.splashUnmapped = ms(s->unmappedAt);
                }
            }
        }
        if (!main_ && locateMainWindow()) {
            times.mainMapped = ms(x_.byId(main_)->mappedAt);
        }
        if (!error_.empty() || !run_.running()) {
            return fail(error_.empty() ? "the program ended during its start-up" : error_);
        }
        if (main_) {
            const Image text =
                x_.grab(main_, {box.x(), clientTop_ + box.y(), box.width(), box.height()});
            // A mapped window may still be blank, so the wait ends only when at least 4 columns
            // differ from the commonest colour, which a lone caret cannot reach.
            if (!text.empty() && inkColumns(text, commonColour(text)) >= kInkColumns) {
                times.firstRecord = ms(Clock::now());
                return true;
            }
        } else {
            // Sleeps only while there is no main window; after that the screen reads pace the
            // loop.
            std::this_thread::sleep_for(200us);
        }
    }
    return fail("the first record did not show in time; windows seen:" + windowsSeen());
}

// Covering both boxes lets a move between two records of the same artist still count as a change
// when their titles differ.
Image CratewiseScreen::recordTexts() {
    // Both boxes' insides and the gap between them, in one read.
    const QRect r(kArtistBox.topLeft() + QPoint(kFrame, kFrame),
                  kTitleBox.bottomRight() - QPoint(kFrame, kFrame));
    return x_.grab(main_, {r.x(), clientTop_ + r.y(), r.width(), r.height()});
}

// Returns the milliseconds until the record changed, 0 for a move that is expected to change
// nothing, and -1 on failure.
double CratewiseScreen::move(std::uint32_t keysym, bool expectChange) {
    if (!error_.empty()) {
        return -1; // one failure ends the run's moves: each would wait its time out
    }
    focusOn(main_);
    x_.pump();
    // What shows now, once the last change has finished painting.
    Image before = recordTexts();
    // Compares successive reads 1 ms apart until two agree, for at most 20 turns. Without this,
    // late painting from the previous move could be taken for the answer to this one.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(1ms);
        Image again = recordTexts();
        const bool settled = differingColumns(again, before) < kChangedColumns;
        before = std::move(again);
        if (settled) {
            break;
        }
    }
    const Clock::time_point pressed = Clock::now();
    x_.key(keysym);
    // No change can be timed here, so the key just gets 30 ms to be handled before the next step.
    if (!expectChange) {
        x_.idle(30ms);
        return 0;
    }
    while (Clock::now() - pressed < 2s) {
        const Image now = recordTexts();
        if (now.empty()) {
            break;
        }
        if (differingColumns(now, before) >= kChangedColumns) {
            return elapsedMs(pressed);
        }
    }
    fail("a move did not change the record shown");
    return -1;
}

// Only the window is focused here, so the Artist box must already hold the focus inside it.
bool CratewiseScreen::typeIntoArtist(char letter) {
    focusOn(main_);
    const Image before = recordTexts();
    x_.type(std::string(1, letter));
    const Clock::time_point typed = Clock::now();
    while (Clock::now() - typed < 2s) {
        // The threshold is lower than for a whole record, as one narrow letter changes few
        // columns.
        if (differingColumns(recordTexts(), before) >= 2) {
            return true;
        }
    }
    return fail("a letter typed into the Artist box did not show");
}

// Take since before sending the key that opens the window, or a fast one could be missed. With
// popup true it looks for override-redirect windows such as menus, otherwise for ordinary ones.
// The main window and the Find dialog never count as new.
const TrackedWindow* CratewiseScreen::newWindowSince(Clock::time_point since, bool popup) const {
    return x_.find([&](const TrackedWindow& t) {
        return t.mapped && t.mappedAt >= since && t.overrideRedirect == popup && t.id != main_ &&
               t.id != find_;
    });
}

bool CratewiseScreen::waitUnmapped(xcb_window_t window, std::chrono::milliseconds timeout) {
    // Where the keyboard goes once a window has gone is the server's and the program's choice.
    focused_ = 0;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < timeout) {
        x_.pump();
        // A window the client no longer knows counts as closed, just like an unmapped one.
        const TrackedWindow* w = x_.byId(window);
        if (!w || !w->mapped) {
            return true;
        }
        std::this_thread::sleep_for(200us);
    }
    return fail("a window did not close");
}

bool CratewiseScreen::openMenu(char accessKey) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        focusOn(main_);
        const Clock::time_point pressed = Clock::now();
        // X keysyms for Latin-1 characters equal their codes, so 'r' can be cast directly to 0x72.
        x_.key(std::uint32_t(accessKey), {keys::Alt});
        while (Clock::now() - pressed < 2s) {
            x_.pump();
            if (newWindowSince(pressed, true)) {
                x_.idle(30ms); // the menu takes its keys once it is up
                return true;
            }
            std::this_thread::sleep_for(200us);
        }
        // The keys went elsewhere (a window manager moved the focus meanwhile): again.
        x_.key(keys::Escape);
        // Without this the next attempt's focusOn would think the main window still had the
        // keyboard and do nothing.
        focused_ = 0;
    }
    return fail(std::string("the menu of Alt+") + accessKey + " did not open");
}

// Reuses the dialog if it is still mapped; otherwise forgets the old id and opens it through the
// menu.
bool CratewiseScreen::openFind() {
    if (find_) {
        if (const TrackedWindow* w = x_.byId(find_); w && w->mapped) {
            return true;
        }
        find_ = 0;
    }
    if (!openMenu('r')) {
        return false;
    }
    const Clock::time_point asked = Clock::now();
    x_.key('f');
    while (Clock::now() - asked < 5s) {
        x_.pump();
        if (const TrackedWindow* w = x_.find([&](const TrackedWindow& t) {
                return t.mapped && t.name == "Find" && t.mappedAt >= asked;
            })) {
            find_ = w->id;
            break;
        }
        std::this_thread::sleep_for(200us);
    }
    if (!find_) {
        return fail("Record > Find Record opened no Find dialog");
    }
    // Beside the main window rather than over its Artist box, which is read back.
    int left = 0, top = 0;
    x_.rootPosition(main_, left, top);
    // The dialog's left edge goes 20 pixels past the main window's right edge, and the pause lets
    // the move take effect before anything is clicked.
    x_.move(find_, left + kClientArea.width() + 20, top);
    x_.idle(150ms);
    focusOn(find_);
    return true;
}

double CratewiseScreen::findMiss(const std::string& term) {
    if (!openFind()) {
        return -1;
    }
    x_.click(find_, kSearchBox.center().x(), kSearchBox.center().y());
    x_.key('a', {keys::Control});
    x_.type(term);
    x_.idle(50ms);
    const Clock::time_point pressed = Clock::now();
    x_.key('f', {keys::Alt});
    const TrackedWindow* box = nullptr;
    while (Clock::now() - pressed < 30s && !box) {
        x_.pump();
        box = newWindowSince(pressed, false);
        if (!box) {
            std::this_thread::sleep_for(100us);
        }
    }
    if (!box) {
        fail("a Find that matches nothing showed no box");
        return -1;
    }
    const xcb_window_t id = box->id;
    int width = 0, height = 0;
    x_.size(id, width, height);
    double shown = -1;
    while (Clock::now() - pressed < 30s) {
        const Image all = x_.grab(id, {0, 0, width, height});
        // Dark text on the box's light ground: a box not painted yet is black all over.
        if (!all.empty() && inkOnPaper(all) >= 20) {
            shown = elapsedMs(pressed);
            break;
        }
    }
    focusOn(id);
    x_.key(keys::Return);
    waitUnmapped(id, 5s);
    return shown;
}

// The term's first match must look different from the record shown now, because a change in the
// boxes is the only sign of success. CatalogueFacts::hitTerm picks such a term when given the
// current record as avoid.
double CratewiseScreen::findHit(const std::string& term) {
    if (!openFind()) {
        return -1;
    }
    // openFind returns early for a dialog that is already up, without giving it the keyboard.
    focusOn(find_);
    x_.click(find_, kSearchBox.center().x(), kSearchBox.center().y());
    x_.key('a', {keys::Control});
    x_.type(term);
    x_.idle(50ms);
    // Read before the key is sent, since a quick search could otherwise already show in it.
    const Image before = recordTexts();
    const Clock::time_point pressed = Clock::now();
    x_.key('f', {keys::Alt});
    while (Clock::now() - pressed < 30s) {
        if (differingColumns(recordTexts(), before) >= kChangedColumns) {
            return elapsedMs(pressed);
        }
        x_.pump();
    }
    fail("a Find that matches did not change the record shown");
    return -1;
}

void CratewiseScreen::closeFind() {
    if (!find_) {
        return;
    }
    focusOn(find_);
    x_.key('c', {keys::Alt});
    waitUnmapped(find_, 5s);
    // Cleared even if the wait timed out, so the next search looks for a dialog opened afresh.
    find_ = 0;
}

double CratewiseScreen::report(char item) {
    if (!openMenu('p')) {
        return -1;
    }
    const Clock::time_point pressed = Clock::now();
    x_.key(std::uint32_t(item));
    const TrackedWindow* window = nullptr;
    while (Clock::now() - pressed < 120s && !window) {
        x_.pump();
        window = newWindowSince(pressed, false);
        if (!window) {
            std::this_thread::sleep_for(200us);
        }
    }
    if (!window) {
        fail("the report window did not open; windows seen:" + windowsSeen());
        return -1;
    }
    const xcb_window_t id = window->id;
    int width = 0, height = 0;
    x_.size(id, width, height);
    if (width < 900) {
        fail("a box came instead of the report window (see cratewise.log)");
    }
    // The page, under the toolbar: black text on white paper on a gray ground. A window mapped
    // but not painted yet reads back as the black root, so the page counts as shown only once
    // its own text on its own paper is there.
    const Rect page{0, height / 4, width, height * 2 / 3};
    double shown = -1;
    while (Clock::now() - pressed < 120s && width >= 900) {
        const Image area = x_.grab(id, page);
        if (!area.empty() && inkOnPaper(area) >= kPrintedInk) {
            shown = elapsedMs(pressed);
            break;
        }
        std::this_thread::sleep_for(100us);
    }
    focusOn(id);
    x_.key(keys::Escape);
    waitUnmapped(id, 10s);
    return shown;
}

// Gives the average cost of one screen read, which bounds how finely the pixel-timed figures can
// resolve. reads must be above 0, as it is the divisor.
double CratewiseScreen::readBackMs(int reads) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < reads; ++i) {
        recordTexts();
    }
    return elapsedMs(start) / reads;
}

// Only asks: it does not wait for the program to end, and does nothing if the main window was
// never found.
void CratewiseScreen::close() {
    if (main_) {
        x_.askToClose(main_);
    }
}

} // namespace cw::bench::screen
