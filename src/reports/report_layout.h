#pragma once

#include "reports/report_definition.h"
#include "reports/report_head.h"
#include "reports/report_page_content.h"
#include "reports/report_paginator.h"
#include "reports/report_source.h"

#include <QDate>
#include <QLocale>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QPainter;
class QPageSize;
class QRectF;

namespace cw {

class ReportBuilder;
class ReportIndex;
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

// Lays a report out in pages and paints them. Pages are in points and painted onto any device
// (window, printer, PDF) alike, so the window shows exactly what prints.
//
// A small report is laid out whole before the constructor returns. A large one is laid out on
// a thread of its own: its first page is read at once (ReportHead), the pages come as the
// keys are sorted, and grown() says when there are more, when the last is laid out, or when
// the layout failed. Page rows are read when a page is drawn.
class ReportLayout : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Reports of more albums than this are laid out in the background.
        std::int64_t backgroundFrom = 20000;
        // Tests: runs on the layout's thread before it reads, to hold it back until the test
        // has seen the window while it waits; it must return once stopped is set.
        std::function<void(const std::atomic<bool>& stopped)> beforeLayout;
    };

    // Throws DbError when the catalogue cannot be read.
    ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                 PageFormat format, QDate runDate);
    ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                 PageFormat format, QDate runDate, Options options);
    ~ReportLayout() override;
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    const ReportDefinition& definition() const { return definition_; }
    const PageFormat& format() const { return format_; }
    const QString& cataloguePath() const { return source_->cataloguePath(); }
    // The pages that can be shown now; all of them once complete. At least one.
    int pageCount() const;
    bool isComplete() const;
    // Why the layout stopped before its end; empty while all is well.
    QString failure() const;
    std::int64_t rowCount() const;
    // The room a column's cells have for their text, in points.
    double cellWidth(int column) const;

    // What page (0-based) shows; reads its rows from the catalogue. Throws DbError. The
    // reference holds until the next call.
    const PageContent& content(int page);

    // Paints the page into target (in the painter's coordinates), scaled to fill it; the
    // caller paints the paper. Throws DbError when the rows cannot be read.
    void paintPage(int page, QPainter& painter, const QRectF& target);
    // The same for content made on any thread, with the type shaped in text (one a thread).
    void paintContent(const PageContent& content, QPainter& painter, const QRectF& target,
                      ReportTextCache& text) const;

    // For a reader of pages on another thread (a whole-report job): the page's content with
    // the rows read through source. Only once complete.
    PageContent contentFor(int page, ReportSource& source) const;

    // Waits until the layout is complete or has failed: for tests and benchmarks, which have
    // no event loop to wait in.
    void waitUntilLaidOut();

signals:
    void grown();

private:
    void startBackground(std::function<void(const std::atomic<bool>&)> beforeLayout);
    void published();
    PageContext context(bool complete, std::int64_t pages, std::int64_t rows) const;

    ReportDefinition definition_;
    std::unique_ptr<ReportSource> source_;
    PageFormat format_;
    QDate runDate_;
    Paginator paginator_;
    std::shared_ptr<ReportIndex> index_;
    std::optional<ReportHead> head_; // the first page while the rest is laid out
    std::int64_t countedRows_ = 0;
    std::unique_ptr<ReportBuilder> builder_;
    std::thread thread_;
    std::atomic<bool> notifyQueued_{false};
    std::vector<double> columnLeft_;
    std::vector<double> columnWidth_;
    PageContent cached_; // the page drawn last, as windows repaint often
    bool cachedComplete_ = false;
    bool cachedFromIndex_ = false;
    std::unique_ptr<ReportTextCache> text_;
};

} // namespace cw
