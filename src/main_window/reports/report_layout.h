#pragma once

#include "main_window/reports/report_definition.h"
#include "main_window/reports/report_source.h"

#include <QDate>
#include <QLocale>
#include <QMarginsF>
#include <QSizeF>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPageSize;
class QRectF;

namespace cw {

class ReportTextCache;

// The paper a report is laid out on, in points (1/72 inch).
struct PageFormat {
    QSizeF size;
    QMarginsF margins;

    // Letter where the locale measures in inches (the United States), A4 elsewhere; half-inch
    // margins.
    static PageFormat forLocale(const QLocale& locale);
    QPageSize pageSize() const;
};

// One line of a page's body, as drawn.
struct ReportLine {
    enum class Kind { GroupHeader, Row, GroupFooter, ReportFooter, Empty };
    Kind kind = Kind::Row;
    QString text;           // every kind but Row
    QString rightText;      // GroupHeader: its right part
    QStringList cells;      // Row: one text per column
    bool continued = false; // GroupHeader: the group began on an earlier page
};

struct PageContent {
    int page = -1; // 0-based
    QString headerLeft;
    QString headerRight;
    QString footer;
    QStringList columnHeaders;
    std::vector<ReportLine> lines;
};

// Lays a report out in pages and paints them. Every line has a fixed height, so the pages
// are found in one pass over the groups without reading a row; a page's rows are fetched when
// it is drawn. Pages are in points and painted onto any device (window, printer, PDF) alike,
// so the window shows exactly what prints.
class ReportLayout {
public:
    ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                 PageFormat format, QDate runDate);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    const ReportDefinition& definition() const { return definition_; }
    const PageFormat& format() const { return format_; }
    int pageCount() const { return int(pages_.size()); }
    std::int64_t rowCount() const { return source_->rowCount(); }

    // What page (0-based) shows; reads its rows from the catalogue. Throws DbError. The
    // reference holds until the next call.
    const PageContent& content(int page);

    // Paints the page into target (in the painter's coordinates), scaled to fill it; the
    // caller paints the paper. Throws DbError when the rows cannot be read.
    void paintPage(int page, QPainter& painter, const QRectF& target);

private:
    enum class Phase { Empty, Header, Rows, Footer, Total, Done };
    struct Cursor {
        Phase phase = Phase::Done;
        std::size_t group = 0;
        std::int64_t row = 0; // the next row to place, in report order
    };
    // One block placed on a page: a group header or footer, a run of rows, the total.
    struct Block {
        ReportLine::Kind kind;
        std::size_t group = 0;
        std::int64_t firstRow = 0;
        std::int64_t rowCount = 0;
        bool continued = false;
    };
    template <class Place> Cursor fillPage(Cursor from, Place&& place) const;
    void paginate();
    bool grouped() const { return definition_.groupField.has_value(); }
    bool hasGroupFooter() const { return grouped() && !definition_.groupFooter.isEmpty(); }
    QString albums(std::int64_t count) const;
    QString groupText(std::size_t group, const ReportSource::RowText* firstRow);
    QString pageText(const TemplateText& text, int page) const;

    ReportDefinition definition_;
    std::unique_ptr<ReportSource> source_;
    PageFormat format_;
    QDate runDate_;
    std::vector<Cursor> pages_; // where each page begins
    std::vector<double> columnLeft_;
    std::vector<double> columnWidth_;
    PageContent cached_; // the page drawn last, as windows repaint often
    std::unique_ptr<ReportTextCache> text_;
};

} // namespace cw
