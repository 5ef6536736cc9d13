#pragma once

#include <QMarginsF>
#include <QSizeF>

// The fixed measures of a report page, in points (1/72 inch). Every line has a fixed height,
// so pagination needs no font and no device, and the window, the printer and the PDF agree.
namespace cw::report_metrics {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double kMargin = 36.0; // half an inch all round

// Bands at the top and bottom of every page.
inline constexpr double kHeaderBand = 34.0;       // title and date, then a rule
inline constexpr double kColumnHeaderBand = 20.0; // the column headers, then a rule
inline constexpr double kFooterBand = 24.0;       // "Page N of M"

// Lines of the body.
inline constexpr double kRowHeight = 13.0;
inline constexpr double kGroupHeaderHeight = 21.0; // with space above it
inline constexpr double kGroupFooterHeight = 19.0; // with space below it
inline constexpr double kTotalHeight = 26.0;
inline constexpr double kEmptyHeight = 26.0;

// Rows of a grouped report stand in from the group's header.
inline constexpr double kGroupIndent = 12.0;
inline constexpr double kCellPadding = 3.0;

// Type sizes.
inline constexpr double kTitleFontSize = 12.0;
inline constexpr double kHeaderFontSize = 9.0;
inline constexpr double kColumnHeaderFontSize = 8.5;
inline constexpr double kBodyFontSize = 8.5;
inline constexpr double kGroupFontSize = 10.0;

inline double bodyHeight(QSizeF page, const QMarginsF& margins) {
    return page.height() - margins.top() - margins.bottom() - kHeaderBand - kColumnHeaderBand -
           kFooterBand;
}

} // namespace cw::report_metrics
