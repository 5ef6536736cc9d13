#pragma once

#include <cstdint>
#include <functional>

namespace cw {

// Where a page begins: what comes first on it and where in the report that is.
struct PageStart {
    enum class Phase : std::uint8_t { Empty, Header, Rows, Footer, Total, Done };
    Phase phase = Phase::Done;
    std::int64_t group = 0;
    std::int64_t row = 0; // the next row to place, in report order
};

// One block placed on a page: a group header or footer, a run of rows, the total, or the
// line of an empty report.
struct PageBlock {
    enum class Kind { GroupHeader, Row, GroupFooter, ReportFooter, Empty };
    Kind kind = Kind::Row;
    std::int64_t group = 0;
    std::int64_t firstRow = 0;
    std::int64_t rowCount = 0;
    bool continued = false;
};

// The groups as far as they are known: their count and where each begins and ends, in rows of
// report order. A report without groups is one group of every row.
class PageGroups {
public:
    virtual ~PageGroups() = default;
    virtual std::int64_t count() = 0;
    virtual std::int64_t start(std::int64_t group) = 0;
    virtual std::int64_t end(std::int64_t group) = 0;
};

// Cuts a report into pages. Every line has a fixed height, so the pages are found in one pass
// over the groups without reading a row, and laying out and drawing run through the same
// code, so they cannot disagree.
class Paginator {
public:
    Paginator(bool grouped, bool groupFooter, double bodyHeight);

    PageStart firstPage(std::int64_t rowCount) const;
    // Places the blocks of the page that begins at from and returns where the next begins
    // (phase Done after the last page).
    PageStart fill(PageStart from, PageGroups& groups,
                   const std::function<void(const PageBlock&)>& place) const;

    // The most rows a page holds; a page never reaches further than this many rows beyond the
    // first row it shows, nor more groups beyond its first.
    std::int64_t maxRowsPerPage() const;
    // The first row a page that begins at start shows or would show.
    static std::int64_t firstRow(const PageStart& start, PageGroups& groups);

private:
    bool grouped_;
    bool groupFooter_;
    double bodyHeight_;
};

} // namespace cw
