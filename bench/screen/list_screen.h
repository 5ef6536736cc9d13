#pragma once

#include "cratewise_screen.h"
#include "list_layout.h"
#include "x_client.h"

#include <string>
#include <vector>

namespace cw::bench::screen {

// When a read showed what was waited for, in ms from the key; -1 when it never did.
struct ListTimes {
    double first = -1; // the first screenful of rows
    double whole = -1; // the whole read: the count says so
};

// The album list as a user works it from outside: Ctrl+B in the main window, the scroll bar
// dragged, the filter typed into, the Artist header clicked, Enter on a row. Every figure is
// timed from the key or the pointer's motion to the pixels showing it.
class ListScreen {
public:
    ListScreen(XClient& x, CratewiseScreen& main);

    // Ctrl+B to the table's first screenful painted (the rows' pixels show text and read the
    // same twice). The window is then moved below the main window's boxes.
    double open();
    // One press on the scroll bar's handle, a motion to each fraction of its travel in turn,
    // one release: each motion timed to the rows' pixels changing.
    std::vector<double> drag(const std::vector<double>& fractions);
    // The term typed into the filter behind a letter that makes it match nothing; once that
    // search has ended, Home and Delete: from the Delete to the first rows of matches painted,
    // and to the count no longer saying "(searching…)".
    ListTimes filter(const std::string& term);
    // Esc in the filter: every album again, in key order.
    bool clearFilter();
    // A click on the Artist header (by Artist, or the other way when sorted so already): to
    // the first screenful in the new order painted, and to the count no longer saying
    // "Sorting…".
    ListTimes sortByArtist();
    // Down on the table (the next row current), then Enter: from the Enter to the main
    // window's Artist or Title box changed.
    double enter();

    xcb_window_t window() const { return list_; }
    const std::string& error() const { return error_; }

private:
    Image rows();
    Image count();
    // Until the rows show text (more than a pending row's ellipsis) and read the same twice;
    // the time of the first of the two reads, or -1 at the limit.
    double waitForRows(Clock::time_point from, std::chrono::milliseconds limit,
                       const Image* unlike = nullptr);
    // Until the count reads the same twice with a small gap; gives the image.
    Image settledCount();
    double fail(const std::string& what);
    // With CW_BENCH_SCREEN_DUMP=DIR, what a figure ended on goes there as a PPM image.
    void dump(const std::string& name, const Image& image);

    XClient& x_;
    CratewiseScreen& main_;
    xcb_window_t list_ = 0;
    ListLayout layout_;
    std::string error_;
    int dumps_ = 0;
    Image shown_; // what waitForRows last saw settle
};

} // namespace cw::bench::screen
