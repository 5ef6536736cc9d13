#pragma once

#include "store/album_list_sql.h"
#include "store/keyset.h"
#include "store/side_readers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace cw {

class Database;

// Stops a list read from another thread: the flag is seen between rows, and every connection
// attached meanwhile is interrupted, so a long sort step ends at once too.
class ListCancel {
public:
    void cancel() noexcept;
    bool cancelled() const noexcept { return stop_.load(); }

    // Attaches db for as long as it lives.
    class Attached {
    public:
        Attached(ListCancel& cancel, const Database& db);
        ~Attached();
        Attached(const Attached&) = delete;
        Attached& operator=(const Attached&) = delete;

    private:
        ListCancel& cancel_;
        const Database& db_;
    };

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<const Database*> live_;
};

// The keys that pass filter, read from one committed state of db's file, in key ranges side
// by side (see SideReaders). planned(n) first says how many ranges there are; then, from the
// reading threads in any order, each range's matches in key order come to rangeDone(index,
// keys); ranges are handed out lowest first, so the first ones end first. found counts the
// matches as they are met. Throws DbError naming the file when a range cannot be read; a
// cancelled read returns early without throwing.
void readListMatches(Database& db, const Keyset& keys, const ListFilter& filter,
                     const SideReading& reading, ListCancel& cancel,
                     const std::function<void(std::size_t)>& planned,
                     const std::function<void(std::size_t, Keyset&&)>& rangeDone,
                     std::atomic<std::int64_t>& found);

// The first count keys that pass filter in the catalogue's general order of column then key
// (reversed when descending), from one committed state, each key range's top read side by
// side and merged.
std::vector<std::int64_t> readListTop(Database& db, const Keyset& keys, const ListFilter& filter,
                                      Field column, bool descending, int count,
                                      const SideReading& reading, ListCancel& cancel);

// Every key that passes filter in that order, to sink one by one (on a thread of its own),
// from one committed state: each key range sorted by a reader of its own, side by side, and
// the sorted ranges merged as they come. Returns early when cancelled; throws DbError naming
// the file when a range cannot be read. Returns the order's content: a fingerprint of its
// (key, value) pairs, whatever their order.
std::uint64_t readListOrder(Database& db, const Keyset& keys, const ListFilter& filter,
                            Field column, bool descending, const SideReading& reading,
                            ListCancel& cancel, const std::function<void(std::int64_t)>& sink);

// The content readListOrder would return, from one unsorted pass side by side: when it is the
// same, the order is too, and need not be sorted again. Nothing when cancelled.
std::optional<std::uint64_t> readListOrderContent(Database& db, const Keyset& keys,
                                                  const ListFilter& filter, Field column,
                                                  const SideReading& reading, ListCancel& cancel);

// SQLite's order of two values of a column under the general collation: no value first, then
// numbers by value, then text in the general order, then blobs byte by byte.
struct ListSortValue {
    int type = 5; // ColumnType
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};
int compareListValues(const ListSortValue& a, const ListSortValue& b) noexcept;
// The same on a value's parts: its type, its number, its bytes (text or blob).
int compareListValues(int typeA, std::int64_t integerA, double realA, const char* bytesA,
                      std::size_t lengthA, int typeB, std::int64_t integerB, double realB,
                      const char* bytesB, std::size_t lengthB) noexcept;

} // namespace cw
