#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace cw::bench::screen {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels as 0xRRGGBB, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// A window made on the root (a top-level window, or a window manager's frame), as its events
// were seen: when it was mapped and unmapped, by the clock of this process.
struct TrackedWindow {
    xcb_window_t id = 0;
    std::string name;
    xcb_window_t transientFor = 0;
    bool overrideRedirect = false;
    bool frame = false; // a window manager's frame around one of the others
    bool mapped = false;
    bool destroyed = false;
    int maps = 0;
    Clock::time_point mappedAt{}, unmappedAt{};
};

// Keysyms the driver presses.
namespace keys {
inline constexpr std::uint32_t F2 = 0xffbf, F3 = 0xffc0, F5 = 0xffc2, F6 = 0xffc3;
inline constexpr std::uint32_t Return = 0xff0d, Escape = 0xff1b, Tab = 0xff09, End = 0xff57;
inline constexpr std::uint32_t Alt = 0xffe9, Control = 0xffe3, Shift = 0xffe1;
inline constexpr std::uint32_t Home = 0xff50, Delete = 0xffff, Down = 0xff54;
} // namespace keys

// The driver's own connection to the X server: it watches every top-level window come and
// go, reads pixels back from the screen and types and clicks through XTest, as a user would.
class XClient {
public:
    // Throws std::runtime_error when the display or the XTest extension is missing.
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Reads every event waiting and updates the windows seen.
    void pump();
    // Pumps for this long, in short steps.
    void idle(std::chrono::microseconds length);
    const std::vector<TrackedWindow>& windows() const { return windows_; }
    // Drops the windows that are gone, so a new run of the program starts with none.
    void forgetClosed();
    // The last window seen that matches, or null; never a window manager's frame.
    const TrackedWindow* find(const std::function<bool(const TrackedWindow&)>& match) const;
    const TrackedWindow* byId(xcb_window_t id) const;

    // The window's pixels in r (window coordinates); empty when they cannot be read (the
    // window is gone or unmapped, r is outside it).
    Image grab(xcb_window_t window, const Rect& r);
    // Size of the window; false when it is gone.
    bool size(xcb_window_t window, int& width, int& height);
    // Where the window's top-left corner is on the screen.
    bool rootPosition(xcb_window_t window, int& x, int& y);

    // One key pressed and released with the modifiers held down, in order.
    void key(std::uint32_t keysym, std::initializer_list<std::uint32_t> modifiers = {});
    // Types lower-case ASCII letters, digits and spaces; false when a character has no key.
    bool type(const std::string& text);
    // A click of the first button at (x, y) in the window.
    void click(xcb_window_t window, int x, int y);
    // A drag in parts: the first button pressed at (x, y) in the window, the pointer moved
    // there with it held, and let go.
    void press(xcb_window_t window, int x, int y);
    void moveTo(xcb_window_t window, int x, int y);
    void release();
    // The screen's size in pixels.
    bool screenSize(int& width, int& height);
    void focus(xcb_window_t window);
    void move(xcb_window_t window, int x, int y);
    // What the close box does: asks the window to close (WM_DELETE_WINDOW).
    void askToClose(xcb_window_t window);

private:
    xcb_atom_t atom(const char* name);
    std::string readName(xcb_window_t window);
    xcb_window_t readTransientFor(xcb_window_t window);
    TrackedWindow* track(xcb_window_t window);
    void markMapped(TrackedWindow& w, Clock::time_point when);
    std::uint8_t keycode(std::uint32_t keysym) const;
    void fake(std::uint8_t type, std::uint8_t detail);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<TrackedWindow> windows_;
    std::uint8_t minKeycode_ = 0;
    int keysymsPerKeycode_ = 0;
    std::vector<std::uint32_t> keymap_;
    xcb_atom_t netWmName_ = 0, utf8String_ = 0, wmProtocols_ = 0, wmDeleteWindow_ = 0;
};

} // namespace cw::bench::screen
