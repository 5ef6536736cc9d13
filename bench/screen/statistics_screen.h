#pragma once

#include "cratewise_screen.h"
#include "results.h"
#include "x_client.h"

#include <string>

namespace cw::bench::screen {

// When the statistics window showed, in ms from the menu item's key; -1 for what was not seen.
struct StatisticsTimes {
    double mapped = -1;  // the "Collection Statistics" window mapped
    double charted = -1; // its first tab's chart drawn: bars in colour, read the same twice
};

// Report > Statistics… from the main window's menu (Alt+P, then S), timed to the first tab's
// chart painted. On failure error says what was seen.
StatisticsTimes openStatistics(XClient& x, CratewiseScreen& main, std::string& error);

// The same, its times added to results as figure (the chart) and its mapped_ms counter, or
// what went wrong noted after where. False when the chart was not seen.
bool recordStatisticsOpening(XClient& x, CratewiseScreen& main, Results& results,
                             const std::string& figure, long long size, const std::string& where);

} // namespace cw::bench::screen
