/*
 * Turns the place where a page begins into the texts drawn on it. The header and footer templates
 * are filled first; then the paginator runs again from the page's start to give its blocks, the
 * rows under those blocks are read in one go, and the blocks become lines in the same order.
 * Nothing is kept here between calls: the groups, keys and source passed in supply the data. An
 * exception from one of them passes straight through, so the caller gets no half-built page.
 */
#include "reports/report_page_content.h"

#include "reports/report_source.h"
#include "services/album_count_text.h"

#include <QLocale>

namespace cw {
namespace {

// Fills a template with values that concern the whole report or page. The page number comes in
// 0-based, so page 0 prints as 1. A group value has no meaning outside a group's own lines and
// becomes empty text.
QString pageText(const PageContext& context, const TemplateText& text, int page) {
    return text.render([&](Placeholder p) {
        switch (p) {
        case Placeholder::Title:
            return context.definition.title;
        case Placeholder::Date:
            return QLocale().toString(context.runDate, QLocale::LongFormat);
        case Placeholder::Page:
            return QLocale().toString(page + 1);
        case Placeholder::Pages:
            // Until every page is laid out, the count is not known.
            return context.pageTotal ? QLocale().toString(*context.pageTotal)
                                     : QStringLiteral("\u2026");
        case Placeholder::Count:
            return QLocale().toString(qlonglong(context.rowCount));
        case Placeholder::Albums:
            return albumCountText(context.rowCount);
        case Placeholder::Group:
            break;
        }
        return QString();
    });
}

} // namespace

PageContent buildPageContent(const PageContext& context, int page, const PageStart& start,
                             PageGroups& groups, PageKeys& keys, ReportSource& source) {
    const ReportDefinition& definition = context.definition;
    PageContent out;
    out.headerLeft = pageText(context, definition.pageHeaderLeft, page);
    out.headerRight = pageText(context, definition.pageHeaderRight, page);
    out.footer = pageText(context, definition.pageFooter, page);
    for (const ReportColumn& c : definition.columns) {
        out.columnHeaders << c.header;
    }

    // The blocks are collected before a line is built, because the full range of rows must be
    // known to read them with a single fetch. The start of the next page, which fill returns, is
    // not needed here.
    std::vector<PageBlock> blocks;
    context.paginator.fill(start, groups, [&](const PageBlock& b) { blocks.push_back(b); });
    std::int64_t first = -1;
    std::int64_t end = -1;
    for (const PageBlock& b : blocks) {
        if (b.kind == PageBlock::Kind::Row) {
            // Row blocks arrive in ascending report order, so the first block's start and the last
            // block's end span them all. Blocks of 4 rows from row 10 and 3 rows from row 14 give
            // first 10 and end 17, thus 7 keys.
            first = first < 0 ? b.firstRow : first;
            end = b.firstRow + b.rowCount;
        }
    }
    // A page with no row block, such as one holding just the total, leaves first at -1 and skips
    // the read.
    const std::vector<ReportSource::RowText> rows =
        first < 0 ? std::vector<ReportSource::RowText>()
                  : source.fetch(keys.keys(first, end - first));
    // Finds a fetched row by its position, which relies on the source returning rows in the order
    // of the keys. Null means the row lies outside this page's range or fewer rows came back than
    // were asked for.
    auto rowAt = [&](std::int64_t row) -> const ReportSource::RowText* {
        const std::int64_t i = row - first;
        return first >= 0 && i >= 0 && i < std::int64_t(rows.size()) ? &rows.at(size_t(i))
                                                                     : nullptr;
    };
    // The group's value is its first row's, read on its own when that row is on an earlier
    // page.
    auto groupText = [&](std::int64_t group) {
        // Reached just for a Group placeholder in a group's template, so the definition must have
        // a group field by then.
        const std::size_t field = size_t(*definition.groupField);
        const std::int64_t firstRow = groups.start(group);
        QString value;
        if (const ReportSource::RowText* row = rowAt(firstRow)) {
            value = row->at(field);
        } else {
            // For a page starting at row 40 inside a group that began at row 25, row 25 is not
            // among the fetched rows and its key is read alone.
            const auto fetched = source.fetch(keys.keys(firstRow, 1));
            value = fetched.empty() ? QString() : fetched.front().at(field);
        }
        return value.isEmpty() ? QStringLiteral("(blank)") : value;
    };

    for (const PageBlock& b : blocks) {
        const auto groupSize = [&] {
            return groups.end(b.group) - groups.start(b.group);
        };
        // Inside a group's lines the counts are the group's own, not the report's. Placeholders
        // for the title, date or page numbers give empty text here.
        auto groupValue = [&](Placeholder p) {
            if (p == Placeholder::Count) {
                return QLocale().toString(qlonglong(groupSize()));
            }
            if (p == Placeholder::Albums) {
                return albumCountText(groupSize());
            }
            return p == Placeholder::Group ? groupText(b.group) : QString();
        };
        ReportLine line;
        line.kind = b.kind;
        switch (b.kind) {
        case PageBlock::Kind::GroupHeader:
            line.text = definition.groupHeader.render(groupValue);
            line.rightText = definition.groupHeaderRight.render(groupValue);
            line.continued = b.continued;
            out.lines.push_back(line);
            break;
        case PageBlock::Kind::GroupFooter:
            line.text = definition.groupFooter.render(groupValue);
            out.lines.push_back(line);
            break;
        case PageBlock::Kind::ReportFooter:
            line.text = pageText(context, definition.reportFooter, page);
            out.lines.push_back(line);
            break;
        case PageBlock::Kind::Empty:
            line.text = definition.emptyText;
            out.lines.push_back(line);
            break;
        case PageBlock::Kind::Row:
            // A row that was not returned still gets a line, with empty cells, so the lines below
            // it stay at the heights the paginator counted.
            for (std::int64_t r = b.firstRow; r < b.firstRow + b.rowCount; ++r) {
                const ReportSource::RowText* values = rowAt(r);
                ReportLine row;
                for (const ReportColumn& c : definition.columns) {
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
