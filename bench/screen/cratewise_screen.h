#pragma once

#include "program_run.h"
#include "x_client.h"

#include <string>

namespace cw::bench::screen {

// When the start-up's steps showed on the screen, in milliseconds from the program's start;
// negative for what was not seen.
struct StartupTimes {
    double splashMapped = -1;
    double splashUnmapped = -1;
    double mainMapped = -1;
    double firstRecord = -1; // the first record's Artist painted (an empty catalogue: the captions)
    double splashShown() const { return splashUnmapped - splashMapped; }
    // The start-up's own time: everything but the splash's interval.
    double beyondSplash() const { return firstRecord - splashShown(); }
};

// The program's windows as a user sees and works them from outside: the driver reads the main
// window's Artist and Title boxes back from the screen, and presses the keys the menus give.
class CratewiseScreen {
public:
    CratewiseScreen(XClient& x, ProgramRun& run);

    // Until the main window shows the first record's Artist (empty: until its captions show).
    bool waitForFirstRecord(bool empty, StartupTimes& times, std::chrono::seconds timeout);
    // Presses the key and times it until the record shown changes on the screen (ms; -1 when
    // it did not within 2 s). A move to a record with the same Artist and Title shows nothing:
    // with expectChange false the move is made and given time, not timed (returns 0).
    double move(std::uint32_t keysym, bool expectChange);
    // Types one letter at the end of the Artist box and waits until it shows; false if not.
    bool typeIntoArtist(char letter);

    // Find from the Record menu by artist: the miss times Alt+F to the "not found" box painted
    // (then answers it), the hit times Alt+F to the record changed in the main window.
    double findMiss(const std::string& term);
    double findHit(const std::string& term);
    void closeFind();
    // A report from the Report menu (its access key: 'r' by artist, 'e' by title), timed from
    // the key to text on its first page; the window is closed again.
    double report(char item);

    // How long one read-back of the two boxes takes: the resolution of every screen figure.
    double readBackMs(int reads);

    // The close box; then the program is to end by itself.
    void close();
    const std::string& error() const { return error_; }

    // For the drivers of the program's other windows (the list, the statistics).
    xcb_window_t mainWindow() const { return main_; }
    // The insides of the Artist and Title boxes, as one image.
    Image recordTexts();
    // Opens a menu of the main window by its access key and waits until it is up.
    bool openMenu(char accessKey);
    // Gives the window the keyboard, and the program a moment to take it, unless it has it.
    void focusOn(xcb_window_t window);
    // The program moved the keyboard itself (it raised a window): the next focusOn gives it.
    void focusMoved() { focused_ = 0; }
    // The program's windows as seen, for a failure's message.
    std::string windowsSeen() const;

private:
    bool locateMainWindow();
    bool openFind();
    // A window mapped after the given time that is none of the program's known ones.
    const TrackedWindow* newWindowSince(Clock::time_point since, bool popup) const;
    bool waitUnmapped(xcb_window_t window, std::chrono::milliseconds timeout);
    double elapsedMs(Clock::time_point from) const;
    bool fail(const std::string& what);

    XClient& x_;
    ProgramRun& run_;
    xcb_window_t main_ = 0;
    xcb_window_t find_ = 0;
    xcb_window_t focused_ = 0;
    int clientTop_ = 0;
    std::string error_;
};

} // namespace cw::bench::screen
