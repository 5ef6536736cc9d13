/*
 * Lays a report out and hands its pages over as content ready to draw. The constructor fixes the
 * column positions and counts the rows; a small report is then laid out before it returns, while a
 * larger one gets its head read for the first page and a thread that fills the index. content()
 * builds a page from the index once it is published there, and page 0 from the head until then.
 * Publishes on the thread come back as a queued published() call, which emits grown().
 */
#include "reports/report_layout.h"

#include "reports/report_builder.h"
#include "reports/report_index.h"
#include "reports/report_metrics.h"
#include "reports/report_text_cache.h"
#include "store/process_memory.h"

#include <QPageSize>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>

namespace cw {

using namespace report_metrics;

namespace {

// The groups an index has published, read a few dozen at a time.
class IndexGroups final : public PageGroups {
public:
    IndexGroups(const ReportIndex& index, const ReportIndex::Progress& progress)
        : index_(index), progress_(progress) {}

    std::int64_t count() override { return progress_.groups; }
    // Keeps a window of up to 64 starts and reloads it from the asked group when that lies
    // outside: with 100 groups, start(70) reads the 30 starts from 70 to 99. A group at or past
    // the published count leaves the window empty, and at() throws.
    std::int64_t start(std::int64_t group) override {
        if (group < first_ || group >= first_ + std::int64_t(starts_.size())) {
            first_ = group;
            starts_.resize(size_t(std::clamp<std::int64_t>(progress_.groups - group, 0, 64)));
            index_.groupStarts(group, std::int64_t(starts_.size()), starts_.data());
        }
        return starts_.at(size_t(group - first_));
    }
    std::int64_t end(std::int64_t group) override {
        // No start follows the last published group, so the published rows bound it.
        return group + 1 < progress_.groups ? start(group + 1) : progress_.rows;
    }

private:
    const ReportIndex& index_;
    // A copy, so the bounds hold still while a page is built, even if the writer publishes more
    // meanwhile.
    const ReportIndex::Progress progress_;
    std::int64_t first_ = 0;
    std::vector<std::int64_t> starts_;
};

class IndexKeys final : public PageKeys {
public:
    explicit IndexKeys(const ReportIndex& index) : index_(index) {}
    std::vector<std::int64_t> keys(std::int64_t first, std::int64_t count) override {
        std::vector<std::int64_t> out(size_t(std::max<std::int64_t>(0, count)));
        index_.keys(first, count, out.data());
        return out;
    }

private:
    const ReportIndex& index_;
};

class HeadKeys final : public PageKeys {
public:
    explicit HeadKeys(const ReportHead& head) : head_(head) {}
    // Returns fewer keys than asked for when the range runs past the head.
    std::vector<std::int64_t> keys(std::int64_t first, std::int64_t count) override {
        std::vector<std::int64_t> out;
        const auto size = std::int64_t(head_.keys.size());
        for (std::int64_t i = first; i < first + count && i < size; ++i) {
            out.push_back(head_.keys.at(size_t(i)));
        }
        return out;
    }

private:
    const ReportHead& head_;
};

} // namespace

PageFormat PageFormat::forLocale(const QLocale& locale) {
    // Only the US system gets Letter; the UK's imperial system counts as A4 here.
    const QPageSize::PageSizeId id =
        locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
    return PageFormat{QPageSize(id).size(QPageSize::Point),
                      QMarginsF(kMargin, kMargin, kMargin, kMargin)};
}

QPageSize PageFormat::pageSize() const {
    return QPageSize(size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
}

ReportLayout::ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                           PageFormat format, QDate runDate)
    : ReportLayout(std::move(definition), std::move(source), format, runDate, Options()) {}

// The paginator is set up from definition_, not from the parameter, which has been moved from by
// then.
ReportLayout::ReportLayout(ReportDefinition definition, std::unique_ptr<ReportSource> source,
                           PageFormat format, QDate runDate, Options options)
    : definition_(std::move(definition)), source_(std::move(source)), format_(format),
      runDate_(runDate),
      paginator_(definition_.groupField.has_value(), !definition_.groupFooter.isEmpty(),
                 bodyHeight(format_.size, format_.margins)),
      index_(std::make_shared<ReportIndex>()), text_(std::make_unique<ReportTextCache>()) {
    const double indent = definition_.groupField ? kGroupIndent : 0.0;
    const double available =
        format_.size.width() - format_.margins.left() - format_.margins.right() - indent;
    // The total is needed before any column is placed, as one scale serves them all: with 500
    // points available and 625 asked for, it is 0.8 and a column of 100 becomes 80. Columns that
    // fit keep their widths and are not stretched.
    double total = 0;
    for (const ReportColumn& c : definition_.columns) {
        total += c.widthMm * kPointsPerMm;
    }
    // Columns wider than the paper are narrowed in proportion, so nothing is cut off.
    const double scale = total > available ? available / total : 1.0;
    double x = format_.margins.left() + indent;
    for (const ReportColumn& c : definition_.columns) {
        columnLeft_.push_back(x);
        columnWidth_.push_back(c.widthMm * kPointsPerMm * scale);
        x += columnWidth_.back();
    }

    builder_ =
        std::make_unique<ReportBuilder>(source_->cataloguePath(), definition_, paginator_, index_);
    countedRows_ = source_->countRows();
    // Up to this many rows no thread is started, and an error in run() leaves the constructor as
    // an exception; on the thread it becomes a published failure instead.
    if (countedRows_ <= options.backgroundFrom) {
        builder_->run();
        return;
    }
    // One row more than a page can hold, so the head reaches past the end of the first page.
    head_ = readReportHead(source_->cataloguePath(), definition_, countedRows_,
                           paginator_.maxRowsPerPage() + 1);
    // The head's readers and their threads are gone: what they held goes back before the
    // window and the whole layout take their share.
    returnFreedMemory();
    startBackground(std::move(options.beforeLayout));
}

ReportLayout::~ReportLayout() {
    // The thread uses this object's members, so it must end before they do; stop() comes first so
    // that the join need not wait for the whole layout. Nothing is joinable after a layout in the
    // constructor or after waitUntilLaidOut().
    if (thread_.joinable()) {
        builder_->stop();
        thread_.join();
    }
}

void ReportLayout::startBackground(std::function<void(const std::atomic<bool>&)> beforeLayout) {
    // Publishing is frequent; the window hears of it once per turn of its event loop.
    index_->setOnPublish([this] {
        // exchange() returns the old value, so of several publishes before published() runs, only
        // the first queues a call.
        if (!notifyQueued_.exchange(true)) {
            QMetaObject::invokeMethod(this, &ReportLayout::published, Qt::QueuedConnection);
        }
    });
    thread_ = std::thread([this, beforeLayout = std::move(beforeLayout)] {
        try {
            if (beforeLayout) {
                beforeLayout(builder_->stopFlag());
            }
            builder_->run();
        } catch (const std::exception& e) {
            // An exception after a stop is dropped, since nobody is waiting for the result any
            // more.
            if (!builder_->stopped()) {
                index_->publishFailure(QString::fromUtf8(e.what()));
            }
        }
    });
}

void ReportLayout::published() {
    // Cleared before the signal, so a publish that arrives while grown() is being handled queues
    // another call and is not lost.
    notifyQueued_.store(false);
    emit grown();
}

// Waits without stopping the layout. Returning does not mean success: failure() tells whether the
// thread ended on an error.
void ReportLayout::waitUntilLaidOut() {
    if (thread_.joinable()) {
        thread_.join();
    }
    notifyQueued_.store(false);
}

int ReportLayout::pageCount() const {
    const ReportIndex::Progress p = index_->progress();
    // At least one page, so page 0 can be shown from the head before the index has published any.
    return int(std::max<std::int64_t>(p.pages, 1));
}

bool ReportLayout::isComplete() const {
    return index_->progress().complete;
}

QString ReportLayout::failure() const {
    return index_->progress().failure;
}

std::int64_t ReportLayout::rowCount() const {
    const ReportIndex::Progress p = index_->progress();
    // Until the layout is complete the index holds only part of the rows, so the count taken at
    // the start stands in.
    return p.complete ? p.rows : countedRows_;
}

double ReportLayout::cellWidth(int column) const {
    return columnWidth_.at(size_t(column)) - 2 * kCellPadding;
}

PageContext ReportLayout::context(bool complete, std::int64_t pages, std::int64_t rows) const {
    // The page total is passed on only when complete; before that it would still be growing.
    return PageContext{definition_, paginator_, runDate_, rows,
                       complete ? std::optional<int>(int(pages)) : std::nullopt};
}

// The reference is to the one cached page, so a later call for another page overwrites what it
// shows.
const PageContent& ReportLayout::content(int page) {
    const ReportIndex::Progress p = index_->progress();
    const bool fromIndex = page >= 0 && page < p.pages;
    // The page number alone is not enough: completion brings the final page total and row count,
    // and a page first built from the head is built again once the index has it.
    if (cached_.page == page && page >= 0 && cachedComplete_ == p.complete &&
        cachedFromIndex_ == fromIndex) {
        return cached_;
    }
    // Emptied first, so a page that neither the index nor the head can supply comes back blank and
    // not as the previous one.
    cached_ = PageContent();
    cachedComplete_ = p.complete;
    cachedFromIndex_ = fromIndex;
    if (fromIndex) {
        IndexGroups groups(*index_, p);
        IndexKeys keys(*index_);
        cached_ = buildPageContent(context(p.complete, p.pages, p.complete ? p.rows : countedRows_),
                                   page, index_->pageStart(page), groups, keys, *source_);
    } else if (page == 0 && head_) {
        ReportHead::Groups groups(*head_);
        HeadKeys keys(*head_);
        cached_ = buildPageContent(context(false, 0, head_->rowCount), 0,
                                   paginator_.firstPage(head_->rowCount), groups, keys, *source_);
    }
    return cached_;
}

// Leaves the cache alone and reads through the caller's own source. Blank until the layout is
// complete, so each page built here carries the final page total.
PageContent ReportLayout::contentFor(int page, ReportSource& source) const {
    const ReportIndex::Progress p = index_->progress();
    if (!p.complete || page < 0 || page >= p.pages) {
        return PageContent();
    }
    IndexGroups groups(*index_, p);
    IndexKeys keys(*index_);
    return buildPageContent(context(true, p.pages, p.rows), page, index_->pageStart(page), groups,
                            keys, source);
}

} // namespace cw
