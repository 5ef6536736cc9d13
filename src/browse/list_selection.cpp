/*
 * Keeps a selection as sorted row ranges that neither overlap nor touch, beside a current row and
 * an anchor, both -1 when there is none. Additions go through add, which has ranges() sort and
 * merge the list again, while toggle and limitTo cut ranges in place and keep their order.
 */
#include "browse/list_selection.h"

#include <algorithm>

namespace cw {

std::vector<std::pair<int, int>> ListSelection::ranges() const {
    std::vector<std::pair<int, int>> sorted = ranges_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int, int>> out;
    for (const auto& r : sorted) {
        // The + 1 joins neighbours too: 2..4 and 5..7 become 2..7.
        if (!out.empty() && r.first <= out.back().second + 1) {
            out.back().second = std::max(out.back().second, r.second);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

long long ListSelection::count() const {
    long long n = 0;
    for (const auto& r : ranges()) {
        n += r.second - r.first + 1;
    }
    return n;
}

void ListSelection::add(int first, int last) {
    ranges_.emplace_back(std::min(first, last), std::max(first, last));
    ranges_ = ranges();
}

void ListSelection::selectOnly(int row) {
    ranges_.clear();
    current_ = anchor_ = row;
    if (row >= 0) {
        add(row, row);
    }
}

void ListSelection::extendTo(int row) {
    if (anchor_ < 0) {
        selectOnly(row);
        return;
    }
    // The anchor stays, so from anchor 5 a step to 8 and then to 2 gives 5..8, then 2..5. Ranges
    // selected earlier are dropped.
    ranges_.clear();
    add(anchor_, row);
    current_ = row;
}

void ListSelection::toggle(int row) {
    // row becomes current and anchor even when it leaves the selection. Taking 3 out of 1..5
    // leaves 1..2 and 4..5.
    current_ = anchor_ = row;
    std::vector<std::pair<int, int>> out;
    bool was = false;
    for (const auto& r : ranges()) {
        if (row < r.first || row > r.second) {
            out.push_back(r);
            continue;
        }
        was = true;
        if (r.first < row) {
            out.emplace_back(r.first, row - 1);
        }
        if (row < r.second) {
            out.emplace_back(row + 1, r.second);
        }
    }
    ranges_ = std::move(out);
    if (!was) {
        add(row, row);
    }
}

void ListSelection::selectAll(int rows) {
    ranges_.clear();
    if (rows > 0) {
        add(0, rows - 1);
        anchor_ = 0;
        current_ = std::max(current_, 0);
    }
}

void ListSelection::clear() {
    ranges_.clear();
    current_ = anchor_ = -1;
}

void ListSelection::limitTo(int rows) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : ranges_) {
        if (r.first < rows) {
            out.emplace_back(r.first, std::min(r.second, rows - 1));
        }
    }
    ranges_ = std::move(out);
    if (current_ >= rows) {
        // With rows 0 this gives -1, the value for no current row.
        current_ = rows - 1;
    }
    if (anchor_ >= rows) {
        anchor_ = rows - 1;
    }
}

} // namespace cw
