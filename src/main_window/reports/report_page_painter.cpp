// Painting a laid-out page onto any paint device.
#include "app/fonts.h"
#include "report_layout.h"
#include "report_metrics.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace cw {

using namespace report_metrics;

namespace {

// The painter works in page points, scaled to the device; a font's point size is resolved
// against the device's resolution before that scale applies, so it is given in the units
// that come out right after it: size * 72 / dpi.
class PageFonts {
public:
    // At a logical 96 dpi the factor is 0.75: a 10 point font is asked for as 7.5 points, which
    // resolves to 10 pixels, and so to 10 page units once the painter is scaled.
    explicit PageFonts(const QPaintDevice& device) : toDevice_(72.0 / device.logicalDpiY()) {}

    QFont font(double points, bool bold = false, bool italic = false) const {
        QFont f = layoutFont(QStringLiteral("Arial"), points * toDevice_, bold);
        f.setItalic(italic);
        // Unhinted, so widths measured here hold at every zoom and on paper.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

private:
    double toDevice_;
};

// Text too wide for its box ends in an ellipsis instead of running into the next column. The font
// stays set on the painter, so each call brings its own, while the colour is that of the current
// pen.
void drawText(QPainter& p, const QFont& font, const QRectF& box, Qt::Alignment align,
              const QString& text) {
    p.setFont(font);
    // The metrics must use the painter's own device, whose resolution PageFonts divided by. At 600
    // dpi a 10 point font is asked for as 1.2 points; measured at 96 dpi it would seem about six
    // times too narrow, and long text would not be cut.
    const QFontMetricsF metrics(font, p.device());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align | Qt::TextSingleLine), shown);
}

// The width is in page points and grows with the page's scale. The plain black pen is put back at
// the end, so a rule's width does not carry over to later drawing.
void drawRule(QPainter& p, double left, double right, double y, double width) {
    QPen pen(Qt::black);
    pen.setWidthF(width);
    p.setPen(pen);
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(Qt::black);
}

} // namespace

// Works down the page with y: each band is drawn at y, then y moves on by that band's fixed
// height. Nothing here checks that the lines end above the footer; the split into pages is taken
// as content() gives it. The footer is placed from the bottom edge, so a short page has it at the
// same height as a full one.
void ReportLayout::paintPage(int page, QPainter& p, const QRectF& target) {
    const PageContent c = content(page);
    // A negative page number in the content means there is nothing to paint. The return comes
    // before save(), which keeps the painter's state stack balanced.
    if (c.page < 0) {
        return;
    }
    const QSizeF size = format_.size;
    const QMarginsF& m = format_.margins;
    const double left = m.left();
    const double right = size.width() - m.right();
    const double width = right - left;

    p.save();
    p.translate(target.topLeft());
    // Moving before scaling keeps the target's corner in the caller's units. A page 600 points
    // wide on a target 1200 wide is drawn at a scale of 2. The axes scale separately, so a target
    // of other proportions stretches the page.
    p.scale(target.width() / size.width(), target.height() / size.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    const PageFonts fonts(*p.device());
    const QFont body = fonts.font(kBodyFontSize);

    // Page header: the title on the left, the date on the right, a rule under both.
    double y = m.top();
    const QRectF headerBox(left, y, width, kHeaderBand - 10);
    drawText(p, fonts.font(kHeaderFontSize), headerBox, Qt::AlignRight | Qt::AlignBottom,
             c.headerRight);
    const double rightWidth =
        QFontMetricsF(fonts.font(kHeaderFontSize), p.device()).horizontalAdvance(c.headerRight);
    // The title gets what the date leaves, less a gap of 12 points: with a width of 500 and a date
    // of 80 it has 408. The lower bound of 0 keeps a very long date from giving a box of negative
    // width.
    drawText(p, fonts.font(kTitleFontSize, true),
             QRectF(left, y, std::max(0.0, width - rightWidth - 12), kHeaderBand - 10),
             Qt::AlignLeft | Qt::AlignBottom, c.headerLeft);
    drawRule(p, left, right, y + kHeaderBand - 6, 1.0);
    y += kHeaderBand;

    // Column headers.
    const QFont columnFont = fonts.font(kColumnHeaderFontSize, true);
    // columnLeft_, columnWidth_ and the definition's columns share one index and must stay
    // parallel. A heading missing from the content is drawn as empty text.
    for (size_t i = 0; i < columnLeft_.size(); ++i) {
        const bool alignRight = definition_.columns.at(i).align == ColumnAlign::Right;
        drawText(p, columnFont,
                 QRectF(columnLeft_.at(i) + kCellPadding, y, columnWidth_.at(i) - 2 * kCellPadding,
                        kColumnHeaderBand - 6),
                 (alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                 c.columnHeaders.value(qsizetype(i)));
    }
    drawRule(p, left, right, y + kColumnHeaderBand - 4, 0.5);
    y += kColumnHeaderBand;

    // Body.
    for (const ReportLine& line : c.lines) {
        switch (line.kind) {
        case ReportLine::Kind::Row:
            // Cells use the same horizontal box and alignment as the headings above, so a change
            // to one loop needs the same change in the other.
            for (size_t i = 0; i < columnLeft_.size(); ++i) {
                const bool alignRight = definition_.columns.at(i).align == ColumnAlign::Right;
                drawText(p, body,
                         QRectF(columnLeft_.at(i) + kCellPadding, y,
                                columnWidth_.at(i) - 2 * kCellPadding, kRowHeight),
                         (alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         line.cells.value(qsizetype(i)));
            }
            y += kRowHeight;
            break;
        case ReportLine::Kind::GroupHeader:
            // The 6 points added at the top are taken off the height, so the box still ends where
            // the band does.
            drawText(p, fonts.font(kGroupFontSize, true),
                     QRectF(left, y + 6, width, kGroupHeaderHeight - 6),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     line.continued ? line.text + QStringLiteral(" (continued)") : line.text);
            y += kGroupHeaderHeight;
            break;
        case ReportLine::Kind::GroupFooter:
            // Here the 6 points stay free below the text, which sets the footer apart from the
            // next group.
            drawText(p, fonts.font(kBodyFontSize, false, true),
                     QRectF(left + kGroupIndent + kCellPadding, y, width - kGroupIndent,
                            kGroupFooterHeight - 6),
                     Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kGroupFooterHeight;
            break;
        case ReportLine::Kind::ReportFooter:
            drawRule(p, left, right, y + 6, 0.5);
            drawText(p, fonts.font(kGroupFontSize, true), QRectF(left, y + 8, width, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kTotalHeight;
            break;
        case ReportLine::Kind::Empty:
            drawText(p, fonts.font(kGroupFontSize, false, true), QRectF(left, y + 6, width, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, line.text);
            y += kEmptyHeight;
            break;
        }
    }

    // Page footer, centred at the foot of the page.
    drawText(p, fonts.font(kHeaderFontSize),
             QRectF(left, size.height() - m.bottom() - kFooterBand + 8, width, kFooterBand - 8),
             Qt::AlignHCenter | Qt::AlignBottom, c.footer);
    // Takes back the shift, scale, font and pen, so the caller can go on with its own coordinates.
    p.restore();
}

} // namespace cw
