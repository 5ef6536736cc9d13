/*
 * Splits a report into pages and builds the text of one page on request. The constructor fixes the
 * column geometry in points and paginates at once, storing for each page the cursor at which it
 * begins. content() later replays fillPage from that stored cursor, collects the blocks, fetches
 * their rows in one range and renders the templates. The cursors hold group and row indices, so
 * the source's row count and group starts must stay as they were at construction.
 */
#include "main_window/reports/report_layout.h"

#include "main_window/reports/report_metrics.h"
#include "main_window/reports/report_text_cache.h"

#include <QPageSize>
#include <algorithm>
#include <cmath>

namespace cw {

using namespace report_metrics;

PageFormat PageFormat::forLocale(const QLocale& locale) {
    const QPageSize::PageSizeId id =
        locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
    // In whole points Letter is 612 x 792 and A4 595 x 842, both upright; margins are in the same
    // unit.
    return PageFormat{QPageSize(id).size(QPageSize::Point),
                      QMarginsF(kMargin, kMargin, kMargin, kMargin)};
}

QPageSize PageFormat::pageSize() const {
    // The fuzzy match lets a size that is off by a rounding difference still count as the standard
    // paper.
    return QPageSize(size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
}

ReportLayout::ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                           PageFormat format, QDate runDate)
    : definition_(std::move(definition)), source_(std::move(source)), format_(format),
      runDate_(runDate), text_(std::make_unique<ReportTextCache>()) {
    // The indent is taken off the usable width here and added to the first column's left edge
    // below, so grouped rows step in without running past the right margin.
    const double indent = grouped() ? kGroupIndent : 0.0;
    const double available =
        format_.size.width() - format_.margins.left() - format_.margins.right() - indent;
    double total = 0;
    for (const ReportColumn& c : definition_.columns) {
        total += c.widthMm * kPointsPerMm;
    }
    // Columns wider than the paper are narrowed in proportion, so nothing is cut off.
    const double scale = total > available ? available / total : 1.0;
    double x = format_.margins.left() + indent;
    for (const ReportColumn& c : definition_.columns) {
        // Left edges and widths run parallel to definition_.columns, so one index serves all
        // three.
        columnLeft_.push_back(x);
        columnWidth_.push_back(c.widthMm * kPointsPerMm * scale);
        x += columnWidth_.back();
    }
    paginate();
}

// Defined here because the header only declares ReportTextCache, and unique_ptr needs the complete
// type to delete it.
ReportLayout::~ReportLayout() = default;

// Places blocks from `from` until the page is full and returns where the next page begins.
// Pagination and drawing both run through here, so they cannot disagree. A group header is
// kept with its first row and, where the group would otherwise end with its footer alone at
// the top of the next page, its last row moves over with the footer. Whatever comes first on
// a page is placed even if it does not fit, so every page makes progress.
template <class Place> ReportLayout::Cursor ReportLayout::fillPage(Cursor c, Place&& place) const {
    // Absorbs the rounding left by repeated subtraction, so a line that fills the page exactly is
    // not pushed to the next one.
    constexpr double kSlack = 1e-6;
    double remaining = bodyHeight(format_.size, format_.margins);
    bool pageEmpty = true;
    auto fits = [&](double h) {
        return pageEmpty || h <= remaining + kSlack;
    };
    auto take = [&](double h) {
        remaining -= h;
        pageEmpty = false;
    };
    const std::vector<std::int64_t>& starts = source_->groupStarts();
    // A page that resumes inside a group repeats its header, marked as continued. pageEmpty stays
    // true on purpose: the row or footer that follows is still placed when it does not fit,
    // otherwise the same cursor could come back for ever.
    if (grouped() && (c.phase == Phase::Rows || c.phase == Phase::Footer)) {
        place(Block{ReportLine::Kind::GroupHeader, c.group, 0, 0, true});
        remaining -= kGroupHeaderHeight;
    }
    while (c.phase != Phase::Done) {
        switch (c.phase) {
        case Phase::Empty:
            if (!fits(kEmptyHeight)) {
                return c;
            }
            place(Block{ReportLine::Kind::Empty});
            take(kEmptyHeight);
            c.phase = Phase::Done;
            break;
        case Phase::Header:
            // Room is asked for the header and one row together. When it is lacking, the cursor
            // goes back still in the Header phase, so the next page shows a fresh header and not a
            // continued one.
            if (!fits(kGroupHeaderHeight + kRowHeight)) {
                return c;
            }
            place(Block{ReportLine::Kind::GroupHeader, c.group});
            take(kGroupHeaderHeight);
            c.phase = Phase::Rows;
            c.row = starts.at(c.group);
            break;
        case Phase::Rows: {
            // Takes as many whole rows as fit, up to the end of the group. With rows 14 points
            // high and 100 points left, floor gives 7.
            const std::int64_t left = source_->groupEnd(c.group) - c.row;
            std::int64_t n = std::min<std::int64_t>(
                left, std::int64_t(std::floor((remaining + kSlack) / kRowHeight)));
            if (n <= 0) {
                if (!pageEmpty) {
                    return c;
                }
                n = 1;
            }
            // Holds back the last row when the footer would not fit beneath it. With rows of 10, a
            // footer of 15, five rows left and 60 points free, five rows would leave 10, so four
            // are placed and the fifth moves on with the footer. The n > 1 test keeps at least one
            // row here.
            if (hasGroupFooter() && n == left && n > 1 &&
                remaining - double(n) * kRowHeight < kGroupFooterHeight - kSlack) {
                --n;
            }
            place(Block{ReportLine::Kind::Row, c.group, c.row, n});
            take(double(n) * kRowHeight);
            c.row += n;
            // Rows remain because the page is full or the last one was held back; the next page
            // resumes at c.row.
            if (c.row < source_->groupEnd(c.group)) {
                return c;
            }
            c.phase = grouped() ? Phase::Footer : Phase::Total;
            break;
        }
        case Phase::Footer:
            // Grouped reports without a footer text pass through this phase too, as it is what
            // advances to the next group.
            if (hasGroupFooter()) {
                if (!fits(kGroupFooterHeight)) {
                    return c;
                }
                place(Block{ReportLine::Kind::GroupFooter, c.group});
                take(kGroupFooterHeight);
            }
            ++c.group;
            c.phase = c.group < starts.size() ? Phase::Header : Phase::Total;
            break;
        case Phase::Total:
            if (!fits(kTotalHeight)) {
                return c;
            }
            place(Block{ReportLine::Kind::ReportFooter});
            take(kTotalHeight);
            c.phase = Phase::Done;
            break;
        case Phase::Done:
            break;
        }
    }
    return c;
}

void ReportLayout::paginate() {
    Cursor c;
    // Both starting phases differ from Done, so even a report without rows gets one page. printTo
    // relies on this when it clamps to pageCount() - 1.
    if (source_->rowCount() == 0) {
        c.phase = Phase::Empty;
    } else {
        c.phase = grouped() ? Phase::Header : Phase::Rows;
    }
    while (c.phase != Phase::Done) {
        pages_.push_back(c);
        // The empty callback discards the blocks; only the cursor matters here. The loop ends
        // because each call places at least one block.
        c = fillPage(c, [](const Block&) {});
    }
}

QString ReportLayout::pageText(const TemplateText& text, int page) const {
    return text.render([&](Placeholder p) {
        switch (p) {
        case Placeholder::Title:
            return definition_.title;
        case Placeholder::Date:
            return QLocale().toString(runDate_, QLocale::LongFormat);
        case Placeholder::Page:
            return QLocale().toString(page + 1);
        case Placeholder::Pages:
            return QLocale().toString(pageCount());
        case Placeholder::Count:
            return QLocale().toString(qlonglong(source_->rowCount()));
        case Placeholder::Albums:
            return albums(source_->rowCount());
        // A group has no meaning in page-level text, so its placeholder renders as nothing.
        case Placeholder::Group:
            break;
        }
        return QString();
    });
}

// The caller passes the group's first row when it is among the rows already fetched. For a group
// begun on an earlier page it is null, and that one row is read separately. Must be called only
// for grouped reports, as groupField is dereferenced unchecked.
QString ReportLayout::groupText(std::size_t group, const ReportSource::RowText* firstRow) {
    const std::size_t field = size_t(*definition_.groupField);
    QString value;
    if (firstRow) {
        value = firstRow->at(field);
    } else {
        const auto rows = source_->fetch(source_->groupStarts().at(group), 1);
        value = rows.empty() ? QString() : rows.front().at(field);
    }
    return value.isEmpty() ? QStringLiteral("(blank)") : value;
}

QString ReportLayout::albums(std::int64_t count) const {
    return count == 1 ? QStringLiteral("1 album")
                      : QStringLiteral("%1 albums").arg(QLocale().toString(qlonglong(count)));
}

const PageContent& ReportLayout::content(int page) {
    // While nothing complete is cached, cached_.page is -1. The page >= 0 test keeps a request for
    // -1 from matching that state.
    if (cached_.page == page && page >= 0) {
        return cached_;
    }
    cached_ = PageContent();
    if (page < 0 || page >= pageCount()) {
        return cached_;
    }
    // The page is built in the cache itself, so asking for another page overwrites what an earlier
    // reference shows.
    PageContent& out = cached_;
    out.headerLeft = pageText(definition_.pageHeaderLeft, page);
    out.headerRight = pageText(definition_.pageHeaderRight, page);
    out.footer = pageText(definition_.pageFooter, page);
    for (const ReportColumn& c : definition_.columns) {
        out.columnHeaders << c.header;
    }

    std::vector<Block> blocks;
    fillPage(pages_.at(size_t(page)), [&](const Block& b) { blocks.push_back(b); });
    // Finds the span of rows on the page, so one fetch serves all groups. Blocks of 5 rows from 40
    // and 8 rows from 45 give first 40 and end 53, hence fetch(40, 13). A first of -1 means the
    // page has no rows.
    std::int64_t first = -1;
    std::int64_t end = -1;
    for (const Block& b : blocks) {
        if (b.kind == ReportLine::Kind::Row) {
            first = first < 0 ? b.firstRow : first;
            end = b.firstRow + b.rowCount;
        }
    }
    const std::vector<ReportSource::RowText> rows =
        first < 0 ? std::vector<ReportSource::RowText>() : source_->fetch(first, end - first);
    // Gives null for a row outside the fetched span, such as the first row of a continued group,
    // or one the source did not return.
    auto rowAt = [&](std::int64_t row) -> const ReportSource::RowText* {
        const std::int64_t i = row - first;
        return first >= 0 && i >= 0 && i < std::int64_t(rows.size()) ? &rows.at(size_t(i))
                                                                     : nullptr;
    };

    for (const Block& b : blocks) {
        // Counts the whole group, not just its rows on this page: a group from 30 to 50 reports 20
        // on each page it touches.
        const auto groupSize = [&] {
            return source_->groupEnd(b.group) - source_->groupStarts().at(b.group);
        };
        auto groupValue = [&](Placeholder p) {
            if (p == Placeholder::Count) {
                return QLocale().toString(qlonglong(groupSize()));
            }
            if (p == Placeholder::Albums) {
                return albums(groupSize());
            }
            return p == Placeholder::Group
                       ? groupText(b.group, rowAt(source_->groupStarts().at(b.group)))
                       : QString();
        };
        ReportLine line;
        line.kind = b.kind;
        switch (b.kind) {
        case ReportLine::Kind::GroupHeader:
            line.text = definition_.groupHeader.render(groupValue);
            line.rightText = definition_.groupHeaderRight.render(groupValue);
            line.continued = b.continued;
            out.lines.push_back(line);
            break;
        case ReportLine::Kind::GroupFooter:
            line.text = definition_.groupFooter.render(groupValue);
            out.lines.push_back(line);
            break;
        case ReportLine::Kind::ReportFooter:
            line.text = pageText(definition_.reportFooter, page);
            out.lines.push_back(line);
            break;
        case ReportLine::Kind::Empty:
            line.text = definition_.emptyText;
            out.lines.push_back(line);
            break;
        case ReportLine::Kind::Row:
            // A row without values still yields a line of empty cells, so the lines keep the
            // positions that pagination gave them.
            for (std::int64_t r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
                const ReportSource::RowText* values = rowAt(r);
                ReportLine row;
                for (const ReportColumn& c : definition_.columns) {
                    row.cells << (values ? values->at(size_t(c.field)) : QString());
                }
                out.lines.push_back(std::move(row));
            }
            break;
        }
    }
    // Only now, so a page whose rows could not be read is not taken for a drawn one.
    out.page = page;
    return out;
}

} // namespace cw
