#include "store/album_list_reads.h"

#include "store/general_collation.h"
#include "store/key_ranges.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace cw {
namespace {

// Many small ranges a connection, so the lowest keys' matches come first and soon.
constexpr unsigned kRangesPerReader = 8;
constexpr int kRowsPerLook = 256;

std::vector<KeyRange> rangesFor(const Keyset& keys, unsigned readers) {
    if (keys.empty()) {
        return {KeyRange{std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()}};
    }
    return balancedRanges(keys, readers == 1 ? 1 : readers * kRangesPerReader);
}

int classOf(int type) {
    switch (type) {
    case ColumnNull:
        return 0;
    case ColumnInteger:
    case ColumnFloat:
        return 1;
    case ColumnText:
        return 2;
    default:
        return 3;
    }
}

void readValue(const Statement& s, int column, ListSortValue& out) {
    out.type = s.columnType(column);
    switch (out.type) {
    case ColumnInteger:
        out.integer = s.columnInt64(column);
        break;
    case ColumnFloat:
        out.real = s.columnDouble(column);
        break;
    case ColumnText: {
        const QByteArrayView v = s.columnUtf8(column);
        out.bytes.assign(v.data(), std::size_t(v.size()));
        break;
    }
    case ColumnBlob: {
        const QByteArray b = s.columnBlob(column);
        out.bytes.assign(b.constData(), std::size_t(b.size()));
        break;
    }
    default:
        break;
    }
}

struct Ranked {
    ListSortValue value;
    std::int64_t key = 0;
};

// Runs task(slot, range) over the ranges, handed out lowest first, on every reader; a range
// whose read failed (not for a cancel) is read again alone on db afterwards, which throws the
// engine's reason.
void overRanges(Database& db, const SideReaders& readers, const std::vector<KeyRange>& ranges,
                ListCancel& cancel, const std::function<void(Database&, std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::vector<char> failed(ranges.size(), 0);
    readers.run([&](unsigned slot) {
        Database& conn = readers.connection(slot);
        const ListCancel::Attached attached(cancel, conn);
        for (std::size_t i = next++; i < ranges.size() && !cancel.cancelled(); i = next++) {
            try {
                task(conn, i);
            } catch (const DbError&) {
                failed[i] = 1;
            } catch (...) {
                failed[i] = 1;
            }
        }
    });
    for (std::size_t i = 0; i < ranges.size() && !cancel.cancelled(); ++i) {
        if (failed[i]) {
            try {
                task(db, i);
            } catch (const DbError&) {
                if (!cancel.cancelled()) {
                    throw;
                }
            }
        }
    }
}

} // namespace

void ListCancel::cancel() noexcept {
    stop_ = true;
    const std::lock_guard lock(mutex_);
    for (const Database* db : live_) {
        db->interrupt();
    }
}

ListCancel::Attached::Attached(ListCancel& cancel, const Database& db) : cancel_(cancel), db_(db) {
    const std::lock_guard lock(cancel_.mutex_);
    cancel_.live_.push_back(&db_);
    if (cancel_.stop_) {
        db_.interrupt();
    }
}

ListCancel::Attached::~Attached() {
    const std::lock_guard lock(cancel_.mutex_);
    std::erase(cancel_.live_, &db_);
}

int compareListValues(int typeA, std::int64_t integerA, double realA, const char* bytesA,
                      std::size_t lengthA, int typeB, std::int64_t integerB, double realB,
                      const char* bytesB, std::size_t lengthB) noexcept {
    const int ca = classOf(typeA);
    const int cb = classOf(typeB);
    if (ca != cb) {
        return ca < cb ? -1 : 1;
    }
    switch (ca) {
    case 1: {
        if (typeA == ColumnInteger && typeB == ColumnInteger) {
            return integerA < integerB ? -1 : (integerA > integerB ? 1 : 0);
        }
        const double x = typeA == ColumnInteger ? double(integerA) : realA;
        const double y = typeB == ColumnInteger ? double(integerB) : realB;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2:
        return compareGeneralText(bytesA, int(lengthA), bytesB, int(lengthB));
    case 3: {
        const int c = std::memcmp(bytesA, bytesB, std::min(lengthA, lengthB));
        if (c != 0) {
            return c;
        }
        return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
    }
    default:
        return 0;
    }
}

int compareListValues(const ListSortValue& a, const ListSortValue& b) noexcept {
    return compareListValues(a.type, a.integer, a.real, a.bytes.data(), a.bytes.size(), b.type,
                             b.integer, b.real, b.bytes.data(), b.bytes.size());
}

void readListMatches(Database& db, const Keyset& keys, const ListFilter& filter,
                     const SideReading& reading, ListCancel& cancel,
                     const std::function<void(std::size_t)>& planned,
                     const std::function<void(std::size_t, Keyset&&)>& rangeDone,
                     std::atomic<std::int64_t>& found) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    const std::vector<KeyRange> ranges = rangesFor(keys, readers.size());
    planned(ranges.size());
    const QByteArray sql = listMatchesInRangeSql(filter);
    overRanges(db, readers, ranges, cancel, [&](Database& conn, std::size_t i) {
        Statement s = conn.prepare(sql);
        bindListFilter(s, filter);
        s.bind(2, ranges[i].low).bind(3, ranges[i].high);
        Keyset matches;
        std::int64_t met = 0;
        while (s.step()) {
            const std::int64_t key = s.columnInt64(0);
            if (!matches.empty() && key == matches.back() + 1) {
                matches.extendLastRun();
            } else {
                matches.append(key);
            }
            // Counted when the range ends, so a range read again after a failure counts once.
            if (++met % kRowsPerLook == 0 && cancel.cancelled()) {
                return;
            }
        }
        found += met;
        matches.shrinkToFit();
        rangeDone(i, std::move(matches));
    });
}

std::vector<std::int64_t> readListTop(Database& db, const Keyset& keys, const ListFilter& filter,
                                      Field column, bool descending, int count,
                                      const SideReading& reading, ListCancel& cancel) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    // One range a reader: each sorts its share once.
    const std::vector<KeyRange> ranges =
        keys.empty() ? rangesFor(keys, 1) : balancedRanges(keys, readers.size());
    const QByteArray sql = listOrderInRangeSql(filter, column, descending, true);
    std::vector<std::vector<Ranked>> tops(ranges.size());
    overRanges(db, readers, ranges, cancel, [&](Database& conn, std::size_t i) {
        Statement s = conn.prepare(sql);
        bindListFilter(s, filter);
        s.bind(2, ranges[i].low).bind(3, ranges[i].high).bind(6, std::int64_t(count));
        std::vector<Ranked> top;
        while (s.step()) {
            Ranked r;
            readValue(s, 0, r.value);
            r.key = s.columnInt64(1);
            top.push_back(std::move(r));
        }
        tops[i] = std::move(top);
    });
    std::vector<Ranked> all;
    for (auto& t : tops) {
        std::move(t.begin(), t.end(), std::back_inserter(all));
    }
    const auto before = [descending](const Ranked& a, const Ranked& b) {
        int c = compareListValues(a.value, b.value);
        if (c == 0) {
            c = a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
        }
        return descending ? c > 0 : c < 0;
    };
    std::sort(all.begin(), all.end(), before);
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < all.size() && int(i) < count; ++i) {
        out.push_back(all[i].key);
    }
    return out;
}

namespace {

// A run of one sorted range's rows, their text in one buffer.
struct OrderBatch {
    struct Row {
        int type;
        std::int64_t integer;
        double real;
        std::size_t offset;
        std::size_t length;
        std::int64_t key;
    };
    std::vector<Row> rows;
    std::string bytes;
};

constexpr std::size_t kBatchRows = 1024;
constexpr std::size_t kBatchesQueued = 2;

// One range's sorted rows on their way from its reader to the merge.
class OrderStream {
public:
    // The reader's side: false when the merge has stopped.
    bool push(OrderBatch&& batch, const ListCancel& cancel) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < kBatchesQueued || stopped_; });
        if (stopped_ || cancel.cancelled()) {
            return false;
        }
        queue_.push_back(std::move(batch));
        changed_.notify_all();
        return true;
    }
    void end() {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // What stopped its reader; set before end(), read after the readers have ended.
    std::exception_ptr failure;
    // The merge's side: false at the stream's end.
    bool pop(OrderBatch& into) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || ended_ || stopped_; });
        if (queue_.empty()) {
            return false;
        }
        into = std::move(queue_.front());
        queue_.erase(queue_.begin());
        changed_.notify_all();
        return true;
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<OrderBatch> queue_;
    bool ended_ = false;
    bool stopped_ = false;
};

struct MergeHead {
    OrderBatch batch;
    std::size_t at = 0;
    const OrderBatch::Row& row() const { return batch.rows[at]; }
    const char* bytes() const { return batch.bytes.data() + row().offset; }
};

// <0 when a's row comes first in the order.
int compareHeads(const MergeHead& a, const MergeHead& b, bool descending) {
    const OrderBatch::Row& x = a.row();
    const OrderBatch::Row& y = b.row();
    int c = compareListValues(x.type, x.integer, x.real, a.bytes(), x.length, y.type, y.integer,
                              y.real, b.bytes(), y.length);
    if (c == 0) {
        c = x.key < y.key ? -1 : (x.key > y.key ? 1 : 0);
    }
    return descending ? -c : c;
}

// Merges the streams into sink until they end or the read is cancelled.
void mergeStreams(std::vector<std::unique_ptr<OrderStream>>& streams, bool descending,
                  ListCancel& cancel, const std::function<void(std::int64_t)>& sink) {
    std::vector<MergeHead> heads(streams.size());
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i]->pop(heads[i].batch) && !heads[i].batch.rows.empty()) {
            live.push_back(i);
        }
    }
    // A heap of the streams by their heads; the first in the order on top.
    const auto later = [&](std::size_t a, std::size_t b) {
        return compareHeads(heads[a], heads[b], descending) > 0;
    };
    std::make_heap(live.begin(), live.end(), later);
    std::int64_t rows = 0;
    while (!live.empty()) {
        std::pop_heap(live.begin(), live.end(), later);
        const std::size_t i = live.back();
        MergeHead& head = heads[i];
        sink(head.row().key);
        if (++rows % kRowsPerLook == 0 && cancel.cancelled()) {
            return;
        }
        if (++head.at == head.batch.rows.size()) {
            head.at = 0;
            if (!streams[i]->pop(head.batch) || head.batch.rows.empty()) {
                live.pop_back();
                continue;
            }
        }
        std::push_heap(live.begin(), live.end(), later);
    }
}

void sortRange(Database& conn, const QByteArray& sql, const ListFilter& filter,
               const KeyRange& range, OrderStream& stream, const ListCancel& cancel) {
    Statement s = conn.prepare(sql);
    ResetOnExit use(s);
    bindListFilter(s, filter);
    s.bind(2, range.low).bind(3, range.high);
    OrderBatch batch;
    while (s.step()) {
        OrderBatch::Row row{s.columnType(0), 0, 0, batch.bytes.size(), 0, s.columnInt64(1)};
        switch (row.type) {
        case ColumnInteger:
            row.integer = s.columnInt64(0);
            break;
        case ColumnFloat:
            row.real = s.columnDouble(0);
            break;
        case ColumnText: {
            const QByteArrayView v = s.columnUtf8(0);
            batch.bytes.append(v.data(), std::size_t(v.size()));
            row.length = std::size_t(v.size());
            break;
        }
        case ColumnBlob: {
            const QByteArray b = s.columnBlob(0);
            batch.bytes.append(b.constData(), std::size_t(b.size()));
            row.length = std::size_t(b.size());
            break;
        }
        default:
            break;
        }
        batch.rows.push_back(row);
        if (batch.rows.size() == kBatchRows) {
            if (!stream.push(std::move(batch), cancel)) {
                return;
            }
            batch = {};
        }
    }
    if (!batch.rows.empty()) {
        stream.push(std::move(batch), cancel);
    }
}

} // namespace

void readListOrder(Database& db, const Keyset& keys, const ListFilter& filter, Field column,
                   bool descending, const SideReading& reading, ListCancel& cancel,
                   const std::function<void(std::int64_t)>& sink) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    const std::vector<KeyRange> ranges =
        keys.empty() ? rangesFor(keys, 1) : balancedRanges(keys, readers.size());
    const QByteArray sql = listOrderInRangeSql(filter, column, descending, false);
    std::vector<std::unique_ptr<OrderStream>> streams;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        streams.push_back(std::make_unique<OrderStream>());
    }
    // The merge runs beside the readers, which take every slot, the caller's own included.
    std::exception_ptr mergeFailure;
    std::thread merge([&] {
        try {
            mergeStreams(streams, descending, cancel, sink);
        } catch (...) {
            mergeFailure = std::current_exception();
            cancel.cancel();
        }
        for (auto& s : streams) {
            s->stop();
        }
    });
    std::atomic<std::size_t> next{0};
    readers.run([&](unsigned slot) {
        Database& conn = readers.connection(slot);
        const ListCancel::Attached attached(cancel, conn);
        for (std::size_t i = next++; i < ranges.size(); i = next++) {
            try {
                sortRange(conn, sql, filter, ranges[i], *streams[i], cancel);
            } catch (...) {
                if (!cancel.cancelled()) {
                    streams[i]->failure = std::current_exception();
                    cancel.cancel(); // the others stop: the order cannot be whole
                }
            }
            streams[i]->end();
        }
    });
    merge.join();
    if (mergeFailure) {
        std::rethrow_exception(mergeFailure);
    }
    for (const auto& stream : streams) {
        if (stream->failure) {
            // The merge stopped at the failed range's place: the order is not whole.
            std::rethrow_exception(stream->failure);
        }
    }
}

} // namespace cw
