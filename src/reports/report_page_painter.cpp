// Painting a laid-out page onto any paint device.
#include "reports/report_layout.h"
#include "reports/report_metrics.h"
#include "reports/report_text_cache.h"

#include <QPaintDevice>
#include <QPainter>

namespace cw {

using namespace report_metrics;

namespace {

// The width is in the painter's current units, so it scales with the page. The pen is left plain
// black, not restored to what it was before.
void drawRule(QPainter& p, double left, double right, double y, double width) {
    QPen pen(Qt::black);
    pen.setWidthF(width);
    p.setPen(pen);
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(Qt::black);
}

} // namespace

// The content is read before the painter is touched. If that throws, no save is left open and the
// caller can still draw in its own coordinates.
void ReportLayout::paintPage(int page, QPainter& p, const QRectF& target) {
    paintContent(content(page), p, target, *text_);
}

// Works down the page with y as the top of the next item, in the units of the paper's size. The
// page footer is the exception: it is measured up from the paper's bottom edge, so it stays in
// place on a page that is half empty.
void ReportLayout::paintContent(const PageContent& c, QPainter& p, const QRectF& target,
                                ReportTextCache& text) const {
    // The page number stays -1 until the content has been completely built, so unfinished content
    // draws nothing.
    if (c.page < 0) {
        return;
    }
    const QSizeF size = format_.size;
    const QMarginsF& m = format_.margins;
    const double left = m.left();
    const double right = size.width() - m.right();
    const double width = right - left;
    // The right edge of the text in the last column, or the right margin when there are no
    // columns. Group headers use it to line up with the figures below them.
    const double contentRight =
        columnLeft_.empty() ? right : columnLeft_.back() + columnWidth_.back() - kCellPadding;

    p.save();
    p.translate(target.topLeft());
    // From here on coordinates are paper units from the paper's top left corner. A paper 600 wide
    // drawn into a target 900 wide is scaled by 1.5. The two directions are scaled separately, so
    // a target of other proportions would stretch the page.
    p.scale(target.width() / size.width(), target.height() / size.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    text.prepare(*p.device());
    using Role = ReportTextCache::Role;

    // Page header: the title on the left, the date on the right, a rule under both.
    double y = m.top();
    const QRectF headerBox(left, y, width, kHeaderBand - 10);
    text.place(Role::Header, headerBox, Qt::AlignRight | Qt::AlignBottom, c.headerRight);
    // The right text is measured so that the title gets what is left, less a gap of 12. With a
    // width of 500 and a date 120 wide the title has 368; a date 495 wide leaves it 0 rather than
    // a negative width.
    const double rightWidth = std::min(width, text.advance(Role::Header, c.headerRight));
    text.place(Role::Title,
               QRectF(left, y, std::max(0.0, width - rightWidth - 12), kHeaderBand - 10),
               Qt::AlignLeft | Qt::AlignBottom, c.headerLeft);
    drawRule(p, left, right, y + kHeaderBand - 6, 1.0);
    y += kHeaderBand;

    // Column headers.
    for (size_t i = 0; i < columnLeft_.size(); ++i) {
        // Headers use the same side padding and alignment as the body cells below, which keeps
        // each header over its column. A missing header text is drawn as empty, since value()
        // returns an empty string past the end of the list.
        const bool alignRight = definition_.columns.at(i).align == ColumnAlign::Right;
        text.place(Role::ColumnHeader,
                   QRectF(columnLeft_.at(i) + kCellPadding, y,
                          columnWidth_.at(i) - 2 * kCellPadding, kColumnHeaderBand - 6),
                   (alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   c.columnHeaders.value(qsizetype(i)));
    }
    drawRule(p, left, right, y + kColumnHeaderBand - 4, 0.5);
    y += kColumnHeaderBand;

    // Body.
    for (const ReportLine& line : c.lines) {
        // Each kind of line moves y on by the same constant that Paginator::fill subtracts for its
        // block. The two must stay in step, or the body would run into the page footer or end
        // short of it.
        switch (line.kind) {
        case ReportLine::Kind::Row:
            for (size_t i = 0; i < columnLeft_.size(); ++i) {
                const bool alignRight = definition_.columns.at(i).align == ColumnAlign::Right;
                text.place(Role::Body,
                           QRectF(columnLeft_.at(i) + kCellPadding, y,
                                  columnWidth_.at(i) - 2 * kCellPadding, kRowHeight),
                           (alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           line.cells.value(qsizetype(i)));
            }
            y += kRowHeight;
            break;
        case ReportLine::Kind::GroupHeader: {
            // The right part ends where the last column does, over the figures.
            const QRectF box(left, y + 6, contentRight - left, kGroupHeaderHeight - 6);
            // The right part reserves at most half of the box, so a long one cannot squeeze out
            // the group's name. In a box 400 wide, a right text of 250 counts as 200, and the name
            // gets 400 - 212 = 188.
            const double rightPart =
                std::min(box.width() / 2, text.advance(Role::Body, line.rightText));
            text.place(Role::Body, box, Qt::AlignRight | Qt::AlignVCenter, line.rightText);
            text.place(Role::Group, box.adjusted(0, 0, -(rightPart + 12), 0),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       line.continued ? line.text + QStringLiteral(" (continued)") : line.text);
            y += kGroupHeaderHeight;
            break;
        }
        case ReportLine::Kind::GroupFooter:
            text.place(Role::Note,
                       QRectF(left + kGroupIndent + kCellPadding, y, width - kGroupIndent,
                              kGroupFooterHeight - 6),
                       Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kGroupFooterHeight;
            break;
        case ReportLine::Kind::ReportFooter:
            drawRule(p, left, right, y + 6, 0.5);
            text.place(Role::Total, QRectF(left, y + 8, width, 16),
                       Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kTotalHeight;
            break;
        case ReportLine::Kind::Empty:
            text.place(Role::EmptyNote, QRectF(left, y + 6, width, 18),
                       Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kEmptyHeight;
            break;
        }
    }

    // Page footer, centred at the foot of the page.
    text.place(Role::Header,
               QRectF(left, size.height() - m.bottom() - kFooterBand + 8, width, kFooterBand - 8),
               Qt::AlignHCenter | Qt::AlignBottom, c.footer);
    // The flush must come before the restore, because the boxes were given in paper units and need
    // the scaling that is still in force here.
    text.flush(p);
    p.restore();
}

} // namespace cw
