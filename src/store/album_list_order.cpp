#include "store/album_list_reads.h"

#include "store/bit_mix.h"
#include "store/key_ranges.h"
#include "store/sqlite_database.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

// The whole sorted order of the album list: each key range sorted by a reader of its own, the
// sorted ranges merged on a thread beside them as their rows come.
namespace cw {
namespace {

constexpr int kRowsPerLook = 256;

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

// One row's share of an order's content: its key and its value exactly as read, so two reads
// agree only on the same pairs (and then, sorted, give the same order).
std::uint64_t rowContent(std::int64_t key, int type, std::int64_t integer, double real,
                         const char* bytes, std::size_t length) noexcept {
    std::uint64_t h = mixBits(std::uint64_t(key) * 0x9e3779b97f4a7c15ULL + std::uint64_t(type));
    if (type == ColumnFloat) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        h = mixBits(h ^ bits);
    } else if (type == ColumnInteger) {
        h = mixBits(h ^ std::uint64_t(integer));
    } else if (type == ColumnText || type == ColumnBlob) {
        h = mixBits(h ^ std::hash<std::string_view>{}(std::string_view(bytes, length)));
    }
    return h;
}

// The key and the column's value of the statement's row (columns 1 and 0), as rowContent takes
// them; text and blobs appended to bytes.
struct ValueRead {
    int type;
    std::int64_t integer = 0;
    double real = 0;
    std::size_t length = 0;
};
ValueRead readValue(Statement& s, std::string& bytes) {
    ValueRead v{s.columnType(0)};
    switch (v.type) {
    case ColumnInteger:
        v.integer = s.columnInt64(0);
        break;
    case ColumnFloat:
        v.real = s.columnDouble(0);
        break;
    case ColumnText: {
        const QByteArrayView t = s.columnUtf8(0);
        bytes.append(t.data(), std::size_t(t.size()));
        v.length = std::size_t(t.size());
        break;
    }
    case ColumnBlob: {
        const QByteArray b = s.columnBlob(0);
        bytes.append(b.constData(), std::size_t(b.size()));
        v.length = std::size_t(b.size());
        break;
    }
    default:
        break;
    }
    return v;
}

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
               const KeyRange& range, OrderStream& stream, const ListCancel& cancel,
               std::uint64_t& content) {
    Statement s = conn.prepare(sql);
    ResetOnExit use(s);
    bindListFilter(s, filter);
    s.bind(2, range.low).bind(3, range.high);
    OrderBatch batch;
    while (s.step()) {
        const std::size_t offset = batch.bytes.size();
        const ValueRead v = readValue(s, batch.bytes);
        const std::int64_t key = s.columnInt64(1);
        batch.rows.push_back({v.type, v.integer, v.real, offset, v.length, key});
        content +=
            rowContent(key, v.type, v.integer, v.real, batch.bytes.data() + offset, v.length);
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

std::vector<KeyRange> orderRanges(const Keyset& keys, unsigned readers) {
    return keys.empty() ? std::vector<KeyRange>{{std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max()}}
                        : balancedRanges(keys, readers);
}

} // namespace

std::uint64_t readListOrder(Database& db, const Keyset& keys, const ListFilter& filter,
                            Field column, bool descending, const SideReading& reading,
                            ListCancel& cancel, const std::function<void(std::int64_t)>& sink) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    const std::vector<KeyRange> ranges = orderRanges(keys, readers.size());
    std::atomic<std::uint64_t> content{0};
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
                std::uint64_t rangeContent = 0;
                sortRange(conn, sql, filter, ranges[i], *streams[i], cancel, rangeContent);
                content += rangeContent;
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
    return content.load();
}

std::optional<std::uint64_t> readListOrderContent(Database& db, const Keyset& keys,
                                                  const ListFilter& filter, Field column,
                                                  const SideReading& reading, ListCancel& cancel) {
    const SideReaders readers(db, reading.readersFor(keys.size()));
    const std::vector<KeyRange> ranges = orderRanges(keys, readers.size());
    const QByteArray sql = listOrderContentInRangeSql(filter, column);
    std::atomic<std::uint64_t> content{0};
    try {
        readers.runEach(ranges.size(), [&](unsigned slot, std::size_t i) {
            Database& conn = readers.connection(slot);
            const ListCancel::Attached attached(cancel, conn);
            if (cancel.cancelled()) {
                return;
            }
            Statement s = conn.prepare(sql);
            ResetOnExit use(s);
            bindListFilter(s, filter);
            s.bind(2, ranges[i].low).bind(3, ranges[i].high);
            std::uint64_t sum = 0;
            std::string bytes;
            for (int row = 0; s.step(); ++row) {
                bytes.clear();
                const ValueRead v = readValue(s, bytes);
                sum +=
                    rowContent(s.columnInt64(1), v.type, v.integer, v.real, bytes.data(), v.length);
                if (row % kRowsPerLook == 0 && cancel.cancelled()) {
                    return;
                }
            }
            content += sum;
        });
    } catch (...) {
        if (!cancel.cancelled()) {
            throw;
        }
    }
    if (cancel.cancelled()) {
        return std::nullopt;
    }
    return content.load();
}

} // namespace cw
