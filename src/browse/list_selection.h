#pragma once

#include <utility>
#include <vector>

namespace cw {

// The current row and the selected rows of the album list, by their place in the whole list
// (the table sees only a window of it): ranges of rows, so selecting ten million costs two
// numbers.
class ListSelection {
public:
    int current() const { return current_; }
    bool empty() const { return ranges_.empty(); }
    // The selected rows as ranges, both ends included, in ascending order, not overlapping.
    std::vector<std::pair<int, int>> ranges() const;
    long long count() const;

    // A plain click or move: row alone is selected and is the anchor of a later extension.
    void selectOnly(int row);
    // Shift: from the anchor to row.
    void extendTo(int row);
    // Ctrl: row joins the selection or leaves it.
    void toggle(int row);
    void selectAll(int rows);
    void clear();
    // Rows at and beyond rows are gone.
    void limitTo(int rows);

private:
    void add(int first, int last);

    std::vector<std::pair<int, int>> ranges_;
    int current_ = -1;
    int anchor_ = -1;
};

} // namespace cw
