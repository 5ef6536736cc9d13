#include "reports/report_builder.h"

#include "reports/group_boundary.h"
#include "reports/report_index.h"
#include "store/report_sql.h"
#include "store/sqlite_database.h"

#include <QByteArray>
#include <deque>
#include <string>

namespace cw {
namespace {

// Keys read between two looks at the pages; a publish every few milliseconds at most.
constexpr int kChunkRows = 8192;

// The groups as the keys come: every group begun so far (the ones the pages still need), the
// last of them open until the next begins or the keys end.
class StreamedGroups final : public PageGroups {
public:
    void addRow(bool startsGroup) {
        if (startsGroup) {
            starts_.push_back(rows_);
        }
        ++rows_;
    }
    std::int64_t rows() const { return rows_; }
    // Groups before this one are not asked for again.
    void forgetBefore(std::int64_t group) {
        while (base_ < group && !starts_.empty()) {
            starts_.pop_front();
            ++base_;
        }
    }

    std::int64_t count() override { return base_ + std::int64_t(starts_.size()); }
    std::int64_t start(std::int64_t group) override { return starts_.at(size_t(group - base_)); }
    std::int64_t end(std::int64_t group) override {
        return group + 1 < count() ? start(group + 1) : rows_;
    }

private:
    std::deque<std::int64_t> starts_;
    std::int64_t base_ = 0;
    std::int64_t rows_ = 0;
};

QString journalMode(const Database& db) {
    Statement mode = db.prepare("PRAGMA journal_mode");
    return mode.step() ? mode.columnText(0).toLower() : QString();
}

} // namespace

ReportBuilder::ReportBuilder(QString cataloguePath, const ReportDefinition& definition,
                             Paginator paginator, std::shared_ptr<ReportIndex> index)
    : path_(std::move(cataloguePath)), definition_(definition), paginator_(paginator),
      index_(std::move(index)) {}

void ReportBuilder::stop() {
    stop_.store(true);
    const std::lock_guard lock(connectionMutex_);
    if (connection_) {
        connection_->interrupt();
    }
}

void ReportBuilder::run() {
    Database db = report_sql::openConnection(path_);
    // The sort spills to a temporary file beyond SQLite's least sorting memory (its runs'
    // size, set for the process in the store), whatever the build's default; the table is read
    // once, so its pages need no more cache than the tree's upper levels.
    db.queryInt("PRAGMA temp_store = FILE");
    db.queryInt("PRAGMA cache_size = -64");
    {
        const std::lock_guard lock(connectionMutex_);
        connection_ = &db;
    }
    struct Forget {
        ReportBuilder& b;
        ~Forget() {
            const std::lock_guard lock(b.connectionMutex_);
            b.connection_ = nullptr;
        }
    } forget{*this};
    if (stop_.load()) {
        return;
    }

    // In the rollback journal a reader keeps writers out until its statement ends: the
    // values are copied first (one pass), and the long sort then reads the copy, so the
    // main window's write-backs wait a fraction of a second at most. A WAL catalogue keeps
    // writers and readers apart by itself.
    QByteArray sql = report_sql::orderedKeys(orderOf(definition_), false, false);
    // A failure once stop() has interrupted the connection is the stop, not an error.
    try {
        readKeys(db, sql);
    } catch (const DbError&) {
        if (!stop_.load()) {
            throw;
        }
    }
}

void ReportBuilder::readKeys(Database& db, QByteArray sql) {
    if (journalMode(db) != QLatin1String("wal")) {
        db.queryInt("PRAGMA temp.cache_size = -256");
        db.exec(report_sql::copyKeys(orderOf(definition_)).constData());
        sql = report_sql::orderedCopiedKeys(orderOf(definition_));
    }
    if (stop_.load()) {
        return;
    }
    Statement keys = db.prepare(sql);

    const std::optional<Field> group = definition_.groupField;
    GroupBoundary boundary(group && report_sql::isTextField(*group));
    StreamedGroups groups;
    std::deque<std::int64_t> lastGroupOfPage; // of the pages laid out but not yet published
    std::int64_t pagesReady = 0;
    PageStart cursor;
    bool begun = false;

    // Lays out the pages that the keys read so far settle, and publishes those whose groups
    // are all complete (their headers show the groups' sizes).
    auto layOut = [&](bool finished) {
        if (!begun) {
            cursor = paginator_.firstPage(groups.rows());
            begun = true;
        }
        const std::int64_t reach = paginator_.maxRowsPerPage() + 1;
        while (cursor.phase != PageStart::Phase::Done) {
            if (!finished && groups.rows() - Paginator::firstRow(cursor, groups) <= reach) {
                break;
            }
            const PageStart next = paginator_.fill(cursor, groups, [](const PageBlock&) {});
            index_->appendPage(cursor);
            const bool endsInGroup =
                next.phase == PageStart::Phase::Rows || next.phase == PageStart::Phase::Footer;
            lastGroupOfPage.push_back(endsInGroup ? next.group
                                                  : std::max<std::int64_t>(0, next.group - 1));
            cursor = next;
            groups.forgetBefore(cursor.group);
        }
        while (!lastGroupOfPage.empty() &&
               (finished || !group || lastGroupOfPage.front() + 1 < groups.count())) {
            lastGroupOfPage.pop_front();
            ++pagesReady;
        }
        index_->publish(finished, pagesReady);
    };

    int inChunk = 0;
    while (keys.step()) {
        index_->appendKey(keys.columnInt64(0));
        bool startsGroup = groups.rows() == 0;
        if (group) {
            // The type first: reading the bytes may convert the value.
            const ColumnType type = keys.columnType(1);
            startsGroup = boundary.startsGroup(type, keys.columnUtf8(1));
        }
        if (startsGroup) {
            index_->appendGroup(groups.rows());
        }
        groups.addRow(startsGroup);
        if (++inChunk == kChunkRows) {
            inChunk = 0;
            if (stop_.load()) {
                return;
            }
            layOut(false);
        }
    }
    layOut(true);
}

} // namespace cw
