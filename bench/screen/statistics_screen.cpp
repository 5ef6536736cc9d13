#include "statistics_screen.h"

#include "pixels.h"

#include <algorithm>
#include <thread>

namespace cw::bench::screen {
namespace {

using namespace std::chrono_literals;

const std::string kStatisticsName = "Collection Statistics";
// The Totals chart's bars: tens of thousands of coloured pixels; a focus frame a few hundred.
constexpr int kBarPixels = 1500;
// The names beside the bars ("Value a number", "No Value"): hundreds of gray strokes.
constexpr int kNamePixels = 150;

// Gray pixels darker than the page (text, not the bars' colour) where the names go: on the
// chart's left, inside its panel (the page's frame is gray too) and above its axis' numbers.
int namesInk(const Image& chart) {
    int ink = 0;
    for (int y = 40; y < chart.height - 80; ++y) {
        for (int x = 25; x < chart.width / 4; ++x) {
            const std::uint32_t p = chart.at(x, y);
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            ink += std::max({r, g, b}) - std::min({r, g, b}) < 40 && (r + g + b) / 3 < 140;
        }
    }
    return ink;
}

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

StatisticsTimes openStatistics(XClient& x, CratewiseScreen& main, std::string& error) {
    StatisticsTimes t;
    if (!main.openMenu('p')) {
        error = main.error();
        return t;
    }
    const Clock::time_point pressed = Clock::now();
    x.key('s');
    xcb_window_t window = 0;
    while (Clock::now() - pressed < 30s && !window) {
        x.pump();
        if (const TrackedWindow* w = x.find([&](const TrackedWindow& s) {
                return s.mapped && s.name == kStatisticsName && s.mappedAt >= pressed;
            })) {
            window = w->id;
            t.mapped = msSince(pressed, w->mappedAt);
        } else {
            std::this_thread::sleep_for(200us);
        }
    }
    if (!window) {
        error = "Report > Statistics opened no \"" + kStatisticsName +
                "\" window; windows seen:" + main.windowsSeen();
        return t;
    }
    // The first tab's chart: a white panel on the page's left, under the menu bar and the
    // tabs. A window mapped but not painted yet shows what was beneath it (the main window,
    // its menu), so the chart counts as drawn only on its own white with bars in colour.
    Image last;
    Clock::time_point lastAt{};
    while (Clock::now() - pressed < 60s) {
        int width = 0, height = 0;
        x.size(window, width, height); // the window may grow to its size after its map
        const Rect chart{0, 60, width * 6 / 10, std::max(1, height - 90)};
        const Clock::time_point at = Clock::now();
        Image now = x.grab(window, chart);
        if (now.empty()) {
            error = "the statistics window went before its chart showed";
            return t;
        }
        const auto white = std::count(now.pixels.begin(), now.pixels.end(), 0xFFFFFFu);
        // Its names on the left too: the chart is drawn once before its axes have their
        // ranges, with the bars but without the names.
        if (2 * white >= std::ptrdiff_t(now.pixels.size()) && colouredPixels(now) >= kBarPixels &&
            namesInk(now) >= kNamePixels && now.width == last.width && now.pixels == last.pixels) {
            t.charted = msSince(pressed, lastAt);
            dumpForLooking("statistics", now);
            break;
        }
        last = std::move(now);
        lastAt = at;
        x.pump();
    }
    if (t.charted < 0) {
        error = "the statistics window's first chart showed no bars in 60 s";
    }
    main.focusMoved();
    return t;
}

bool recordStatisticsOpening(XClient& x, CratewiseScreen& main, Results& results,
                             const std::string& figure, long long size, const std::string& where) {
    std::string error;
    const StatisticsTimes s = openStatistics(x, main, error);
    if (s.charted < 0) {
        results.note(where + error);
        return false;
    }
    results.add(figure, size, s.charted);
    results.counter(figure, size, "mapped_ms", s.mapped);
    return true;
}

} // namespace cw::bench::screen
