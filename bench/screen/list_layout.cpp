#include "list_layout.h"

#include <cstdlib>

namespace cw::bench::screen {
namespace {

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
    return d;
}

} // namespace

bool locateList(const Image& w, ListLayout& layout) {
    if (w.width < 400 || w.height < 200) {
        return false;
    }
    const std::uint32_t ground = w.at(w.width - 1, w.height / 2);
    auto unlike = [&](int x, int y) {
        return channelDistance(w.at(x, y), ground) > 20;
    };
    // The scroll bar: the first thing in from the window's right edge, halfway down.
    int right = w.width - 1;
    while (right > w.width / 2 && !unlike(right, w.height / 2)) {
        --right;
    }
    if (right <= w.width / 2) {
        return false;
    }
    ListLayout l;
    l.scrollX = right - 7;
    // Up and down from halfway: the filter's check box is in the same column above.
    l.scrollTop = w.height / 2;
    while (l.scrollTop > 0 && unlike(l.scrollX, l.scrollTop - 1)) {
        --l.scrollTop;
    }
    l.scrollBottom = w.height / 2;
    while (l.scrollBottom + 1 < w.height && unlike(l.scrollX, l.scrollBottom + 1)) {
        ++l.scrollBottom;
    }
    // The groove, where the handle runs: the bar's colour halfway down.
    const std::uint32_t groove = w.at(l.scrollX, (l.scrollTop + l.scrollBottom) / 2);
    l.grooveTop = l.scrollTop;
    while (l.grooveTop < l.scrollBottom && w.at(l.scrollX, l.grooveTop) != groove) {
        ++l.grooveTop;
    }
    l.grooveBottom = l.scrollBottom;
    while (l.grooveBottom > l.grooveTop && w.at(l.scrollX, l.grooveBottom) != groove) {
        --l.grooveBottom;
    }
    if (l.scrollBottom - l.scrollTop < 150 || l.grooveTop - l.scrollTop < 15 ||
        l.grooveTop - l.scrollTop > 80 || l.scrollBottom - l.grooveBottom < 8) {
        return false;
    }
    // The table's frame on the left, then its header down to the first row's white.
    int left = 0;
    while (left < w.width / 2 && !unlike(left, l.scrollTop + 5)) {
        ++left;
    }
    l.headerTop = l.scrollTop + 1;
    l.headerBottom = l.headerTop + 4;
    while (l.headerBottom < l.scrollBottom && w.at(left + 9, l.headerBottom) != 0xFFFFFFu) {
        ++l.headerBottom;
    }
    if (left >= w.width / 2 || l.headerBottom - l.headerTop > 60) {
        return false;
    }
    const int rowsRight = right - 18;
    l.rows = {left + 2, l.headerBottom, rowsRight - left - 2, l.scrollBottom - l.headerBottom - 1};
    l.count = {0, l.scrollBottom + 2, w.width * 55 / 100, w.height - l.scrollBottom - 3};
    if (l.rows.width < 300 || l.rows.height < 100 || l.count.height < 10) {
        return false;
    }
    layout = l;
    return true;
}

} // namespace cw::bench::screen
