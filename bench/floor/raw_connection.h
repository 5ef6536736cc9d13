#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace cw::bench {

// How a floor's connection journals its writes.
enum class Journal { Rollback, Wal, Untouched };

// One plain sqlite3 connection with its prepared statements, finalised and closed when it goes:
// what SQLite itself does, with nothing of the product's in the way. Any failure ends the run,
// as a floor must not cheat.
class RawConnection {
public:
    // Read-write with synchronous=FULL in the journal mode given (a read-only connection
    // leaves the journal mode alone); the general collation is registered.
    RawConnection(const QString& path, Journal journal, bool readOnly = false);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* handle() const { return db_; }
    sqlite3_stmt* prepare(const char* sql);
    // Steps a write to its end.
    void write(sqlite3_stmt* s);
    void exec(const char* sql);
    std::int64_t queryInt(const char* sql);

    // Every id in key order, by a sqlite3_step loop; or those from low to high.
    std::vector<std::int64_t> loadKeys();
    std::vector<std::int64_t> loadKeys(std::int64_t low, std::int64_t high);

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The full row the record set fetches for a move: all ten columns by id.
extern const char kFetchRowSql[];
// Steps the fetch of one row and touches every column; the bytes read.
std::size_t fetchRow(sqlite3_stmt* fetch, std::int64_t key);

// The threads the product reads key ranges with for a catalogue of this many records on this
// machine (the store's own choice, SideReading), and so its floors too.
unsigned floorThreads(std::int64_t records);

// Connections to one catalogue, one per thread, that read consecutive key ranges side by side.
class RangeReaders {
public:
    RangeReaders(const QString& path, unsigned count);
    unsigned size() const { return unsigned(connections_.size()); }
    RawConnection& connection(unsigned i) const { return *connections_[i]; }
    // Runs task(i) for every range at once, range 0 on this thread; returns when all ended.
    void run(const std::function<void(unsigned)>& task) const;
    // Key range i of size() between least and greatest; the outer ranges are open-ended.
    std::int64_t low(unsigned i) const;
    std::int64_t high(unsigned i) const;

private:
    std::vector<std::unique_ptr<RawConnection>> connections_;
    std::int64_t least_ = 0;
    std::int64_t greatest_ = 0;
};

} // namespace cw::bench
