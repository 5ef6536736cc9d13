/*
 * Cuts a report into pages by adding up fixed block heights. A chain of calls starts with
 * firstPage, and each fill places one page and returns where the next begins, until the phase is
 * Done. Within a report the phases run Header, Rows, Footer for each group and then Total, while
 * an empty report goes from Empty to Done. The paginator keeps nothing but its settings, so a
 * stored start gives the same page again as long as the groups answer the same.
 */
#include "reports/report_paginator.h"

#include "reports/report_metrics.h"

#include <algorithm>
#include <cmath>

namespace cw {

using namespace report_metrics;
using Phase = PageStart::Phase;
using Kind = PageBlock::Kind;

// A footer without groups is switched off here, so fill can test groupFooter_ alone.
Paginator::Paginator(bool grouped, bool groupFooter, double bodyHeight)
    : grouped_(grouped), groupFooter_(grouped && groupFooter), bodyHeight_(bodyHeight) {}

PageStart Paginator::firstPage(std::int64_t rowCount) const {
    PageStart c;
    if (rowCount == 0) {
        c.phase = Phase::Empty;
    } else {
        c.phase = grouped_ ? Phase::Header : Phase::Rows;
    }
    return c;
}

// An upper bound, not an exact count: the extra row covers the slack that fill allows. A body 100
// high with rows of 18 would give 5 + 1 = 6.
std::int64_t Paginator::maxRowsPerPage() const {
    return std::max<std::int64_t>(1, std::int64_t(std::floor(bodyHeight_ / kRowHeight)) + 1);
}

std::int64_t Paginator::firstRow(const PageStart& start, PageGroups& groups) {
    switch (start.phase) {
    case Phase::Header:
        return groups.start(start.group);
    // In this phase the group's rows are already placed, so the next row to show is the one after
    // its last.
    case Phase::Footer:
        return groups.end(start.group);
    default:
        return start.row;
    }
}

// A group header is kept with its first row and, where the group would otherwise end with its
// footer alone at the top of the next page, its last row moves over with the footer. Whatever
// comes first on a page is placed even if it does not fit, so every page makes progress.
PageStart Paginator::fill(PageStart c, PageGroups& groups,
                          const std::function<void(const PageBlock&)>& place) const {
    // Absorbs rounding in the repeated subtractions, so a block that fits exactly is not pushed to
    // the next page.
    constexpr double kSlack = 1e-6;
    double remaining = bodyHeight_;
    bool pageEmpty = true;
    auto fits = [&](double h) {
        return pageEmpty || h <= remaining + kSlack;
    };
    auto take = [&](double h) {
        remaining -= h;
        pageEmpty = false;
    };
    // The repeated header uses up space but leaves pageEmpty true. The row or footer after it is
    // therefore still placed on a very short page; otherwise fill would return the start it was
    // given and the pages would never end.
    if (grouped_ && (c.phase == Phase::Rows || c.phase == Phase::Footer)) {
        place(PageBlock{Kind::GroupHeader, c.group, 0, 0, true});
        remaining -= kGroupHeaderHeight;
    }
    while (c.phase != Phase::Done) {
        switch (c.phase) {
        case Phase::Empty:
            if (!fits(kEmptyHeight)) {
                return c;
            }
            place(PageBlock{Kind::Empty});
            take(kEmptyHeight);
            c.phase = Phase::Done;
            break;
        case Phase::Header:
            if (!fits(kGroupHeaderHeight + kRowHeight)) {
                return c;
            }
            place(PageBlock{Kind::GroupHeader, c.group});
            take(kGroupHeaderHeight);
            c.phase = Phase::Rows;
            c.row = groups.start(c.group);
            break;
        case Phase::Rows: {
            const std::int64_t end = groups.end(c.group);
            const std::int64_t left = end - c.row;
            std::int64_t n = std::min<std::int64_t>(
                left, std::int64_t(std::floor((remaining + kSlack) / kRowHeight)));
            if (n <= 0) {
                if (!pageEmpty) {
                    return c;
                }
                n = 1;
            }
            // If rows were 20 high and the footer 24, five last rows in a space of 110 would leave
            // 10, so four are placed and the fifth moves over with the footer. A single row is
            // never held back, as the page might then make no progress.
            if (groupFooter_ && n == left && n > 1 &&
                remaining - double(n) * kRowHeight < kGroupFooterHeight - kSlack) {
                --n;
            }
            place(PageBlock{Kind::Row, c.group, c.row, n});
            take(double(n) * kRowHeight);
            c.row += n;
            if (c.row < end) {
                return c;
            }
            c.phase = grouped_ ? Phase::Footer : Phase::Total;
            break;
        }
        case Phase::Footer:
            if (groupFooter_) {
                if (!fits(kGroupFooterHeight)) {
                    return c;
                }
                place(PageBlock{Kind::GroupFooter, c.group});
                take(kGroupFooterHeight);
            }
            // Groups without a footer pass through this phase too, since this is where the next
            // group is chosen.
            ++c.group;
            c.phase = c.group < groups.count() ? Phase::Header : Phase::Total;
            break;
        case Phase::Total:
            // A total that does not fit starts a page of its own, without a repeated group header.
            if (!fits(kTotalHeight)) {
                return c;
            }
            place(PageBlock{Kind::ReportFooter});
            take(kTotalHeight);
            c.phase = Phase::Done;
            break;
        case Phase::Done:
            break;
        }
    }
    return c;
}

} // namespace cw
