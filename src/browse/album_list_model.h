#pragma once

#include "browse/album_list_columns.h"
#include "browse/album_list_job.h"
#include "store/keyset.h"
#include "store/sqlite_database.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <array>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

namespace cw {

// The albums of a catalogue as a table, in key order or sorted by a column, all or those a
// filter passes. Never every row in memory: the rows shown are read a page at a time by key
// from a connection of the model's own, into a small cache; the keys come from the catalogue's
// keyset (runs of consecutive keys), a filter's matches (the same) or a sorted order in a
// spill array. Filters and sorts run on a thread of their own (AlbumListJob) and their rows
// appear as they come, checked for on a timer of the window's thread.
class AlbumListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows read a page at a time; pages kept.
    static constexpr int kPageRows = 64;
    static constexpr std::size_t kCachedPages = 32;
    // The first screenful of a sorted order, read before the whole of it.
    static constexpr int kTopRows = 200;

    // Opens cataloguePath for reading and loads its keys; throws DbError naming the file.
    // With keys (another view's of the same catalogue) it opens at once on those and loads
    // its own on a thread of its own, taking them in when they come.
    explicit AlbumListModel(QString cataloguePath, SideReading reading = {},
                            std::optional<Keyset> keys = {}, QObject* parent = nullptr);
    ~AlbumListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void setQuery(const ListQuery& query);
    const ListQuery& query() const { return query_; }

    // The key of a row; nothing for a row whose place in a sorted order is still being read.
    std::optional<std::int64_t> keyAt(int row) const;
    // The row of a key among those shown so far; -1 when it is not among them.
    int rowOf(std::int64_t key) const;
    // The cells of a row as shown (empty strings while it is pending).
    std::array<QString, kListColumnCount> rowTexts(int row) const;

    // Albums in the catalogue, and those that pass the filter so far.
    std::int64_t totalAlbums() const { return keys_.size(); }
    std::int64_t matchesFound() const;
    // The read behind the rows is still going.
    // (Also while its own keys are read after it opened on another view's.)
    bool isReading() const { return (job_ != nullptr && !complete_) || keyCheck_ != nullptr; }
    // 0..1000 of a sorted order read so far; -1 while no share can be said (no key yet, or a
    // filtered order, whose length is known only at its end).
    int orderProgress() const;
    QString readError() const { return error_; }
    // Whole orders sorted so far: a read again that finds the order unchanged sorts none.
    int ordersSorted() const { return ordersSorted_; }

    // Reads the catalogue again when another connection has committed since the model last
    // looked (its data version moved); nothing happens otherwise. True when it read again.
    bool refreshIfChanged();
    // Reads the catalogue's keys again and restarts the read behind the rows.
    void reload();

signals:
    // The rows or the count changed; the window updates its count and progress.
    void progressed();

private:
    struct Page {
        std::array<std::array<QString, kListColumnCount>, kPageRows> cells;
        int rows = 0;
    };
    void startJob();
    void poll();
    // The job's sorted order in place of the one shown, row for row, every row read again.
    void showJobsOrderAfresh();
    void publishRows(std::int64_t rows);
    const Page& page(int index) const;
    void readPage(int index, Page& out) const;
    std::int64_t shownRows() const;
    // Keys of rows [first, first + count) in the current order; false when any is pending.
    bool keysOf(std::int64_t first, std::int64_t count, std::vector<std::int64_t>& out) const;
    void dropCache();
    void showKeys();

    QString path_;
    SideReading reading_;
    Database db_;
    Statement rowById_;
    Statement rowsByRange_;
    std::int64_t dataVersion_ = 0;
    Keyset keys_;
    ListQuery query_;

    void takeCheckedKeys();

    // The keys read on a thread of their own when the model opened on another view's.
    struct KeyCheck;
    std::unique_ptr<KeyCheck> keyCheck_;
    std::unique_ptr<AlbumListJob> job_;
    // After a change, the sorted order read before it, shown (its rows read afresh) until the
    // new one is whole: a re-sort of millions takes seconds, and the list stays readable.
    std::unique_ptr<AlbumListJob> shownOrder_;
    std::int64_t shownOrderRows_ = 0;
    std::vector<std::unique_ptr<AlbumListJob>> retiring_;
    QTimer pollTimer_;
    bool complete_ = true;
    int ordersSorted_ = 0;
    QString error_;
    // Key order, filtered: the matches of the ranges taken so far, and their first rows.
    std::vector<Keyset> matchRanges_;
    std::vector<std::int64_t> rangeStarts_;
    std::int64_t matchRows_ = 0;
    // Sorted: the first screenful, then the whole order as far as it goes.
    std::vector<std::int64_t> top_;
    std::int64_t orderRows_ = 0;
    std::int64_t rows_ = 0; // rows the view has been told of

    mutable std::unordered_map<int, std::list<std::pair<int, Page>>::iterator> pageIndex_;
    mutable std::list<std::pair<int, Page>> pages_; // most recently used first
};

} // namespace cw
