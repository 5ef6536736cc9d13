#pragma once

#include "store/album_list_reads.h"
#include "store/keyset.h"
#include "store/spill_array.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace cw {

// What the album list shows: the filter, and the column it is sorted by (none: key order).
struct ListQuery {
    ListFilter filter;
    std::optional<Field> sortColumn;
    bool descending = false;

    bool inKeyOrder() const { return !sortColumn; }
    bool operator==(const ListQuery&) const = default;
};

// One read behind the album list, on a thread of its own with connections of its own: the
// matches of a filter in key order, streamed range by range; or a sorted order, its first
// screenful from a top read side by side, then the whole order into a spill array. The
// window's thread takes what is ready; cancel() stops the read soon, and the destructor waits
// for its thread.
class AlbumListJob {
public:
    // With sameAs (the content of a sorted order read before), a sorted job first reads what
    // the order is made of, and ends there, with sameOrder(), when nothing in it changed.
    AlbumListJob(QString cataloguePath, Keyset keys, ListQuery query, SideReading reading,
                 int topCount, std::optional<std::uint64_t> sameAs = {});
    ~AlbumListJob();
    AlbumListJob(const AlbumListJob&) = delete;
    AlbumListJob& operator=(const AlbumListJob&) = delete;

    void cancel() noexcept { cancel_.cancel(); }
    bool finished() const noexcept { return finished_.load(); }
    // Why the read failed; empty while it has not.
    QString error() const;

    // Key order: moves the matches of the ranges that ended, in order after those taken
    // already, to the back of into; true once every range has been taken.
    bool takeRanges(std::vector<Keyset>& into);
    // Matches met so far, in every range.
    std::int64_t found() const noexcept { return found_.load(); }

    // Sorted: the top read's keys once it has ended (empty before).
    std::vector<std::int64_t> top() const;
    bool topReady() const noexcept { return topReady_.load(); }
    // Keys of the whole order readable so far, and whether it is complete.
    std::int64_t orderReady() const;
    bool orderComplete() const noexcept { return orderComplete_.load(); }
    // The order read before is still the order: nothing was read beyond its content.
    bool sameOrder() const noexcept { return sameOrder_.load(); }
    // What a complete order is made of (see readListOrder); 0 before it is complete.
    std::uint64_t content() const noexcept { return content_.load(); }
    // Keys [first, first + count) of the whole order, all within orderReady().
    void readOrder(std::int64_t first, std::int64_t count, std::int64_t* out) const;

private:
    void run() noexcept;
    void runMatches(Database& db);
    void runOrder(Database& db);

    const QString path_;
    const Keyset keys_;
    const ListQuery query_;
    const SideReading reading_;
    const int topCount_;
    const std::optional<std::uint64_t> sameAs_;
    ListCancel cancel_;
    std::atomic<bool> finished_{false};
    std::atomic<std::int64_t> found_{0};
    std::atomic<bool> topReady_{false};
    std::atomic<bool> orderComplete_{false};
    std::atomic<bool> sameOrder_{false};
    std::atomic<std::uint64_t> content_{0};

    mutable std::mutex mutex_; // guards what follows
    QString error_;
    std::vector<std::optional<Keyset>> ranges_;
    std::size_t taken_ = 0;
    bool planned_ = false;
    std::vector<std::int64_t> top_;
    SpillArray order_;
    std::int64_t orderReady_ = 0;

    std::thread thread_; // last: starts once everything above is made
};

} // namespace cw
