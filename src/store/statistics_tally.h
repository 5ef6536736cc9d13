#pragma once

#include "store/key_ranges.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QLocale>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cw {

class Database;

// The counting of one pass over the rows, in pieces: each key range is tallied on its own
// connection into a RangeTally, the artists and labels (too many to keep once a range) go into
// FingerprintCounts shared by every range, and the ranges' tallies are merged afterwards.

// A 64-bit fingerprint of text as Find compares it: equal under the general order, equal
// fingerprint; unequal texts collide with a chance of about one in 2^64 a pair. Never 0.
std::uint64_t foldedFingerprint(QByteArrayView utf8) noexcept;

struct KeyedCount {
    std::int64_t albums = 0;
    std::int64_t firstKey = 0;
    void add(std::int64_t key) {
        if (albums++ == 0 || key < firstKey) {
            firstKey = key;
        }
    }
    void merge(const KeyedCount& other);
};

struct ValueTally {
    std::int64_t albums = 0;
    std::int64_t numbers = 0;
    double sum = 0;
    void merge(const ValueTally& o) {
        albums += o.albums;
        numbers += o.numbers;
        sum += o.sum;
    }
};

// One group of a text field with few values (media and music types).
struct SmallGroup {
    KeyedCount count;
    QByteArray text; // the first album's spelling
    ValueTally value;
};

// Counts by fingerprint for the fields with many values, shared by the threads of one count:
// the table is cut into shards, each behind a lock, and a thread hands its counts over in
// batches, so the locks are taken a few hundred times a range, not once a row. Every distinct
// text keeps its own exact count (so the commonest are exact) in 16 bytes: its first album is
// kept as an offset from base, and the rare key too far from base for 32 bits aside.
class FingerprintCounts {
public:
    static constexpr unsigned kShards = 64;
    struct Entry {
        std::uint64_t fingerprint = 0;
        std::uint32_t albums = 0;
        std::int64_t firstKey = 0;
    };
    struct Item {
        std::uint64_t fingerprint;
        std::int64_t key;
    };
    // A thread's own batches.
    class Batch {
    public:
        explicit Batch(FingerprintCounts& counts) : counts_(counts) {}
        ~Batch() { flush(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void add(std::uint64_t fingerprint, std::int64_t key);
        void flush();

    private:
        FingerprintCounts& counts_;
        std::array<std::vector<Item>, kShards> pending_;
    };

    // base: a key near the least counted (the catalogue's least key).
    explicit FingerprintCounts(std::int64_t base = 0) : base_(base) {}

    // Runs f(entry) for every counted entry, in no order.
    template <class F> void forEach(F&& f) const {
        for (const Shard& s : shards_) {
            for (const Slot& slot : s.table) {
                if (slot.fingerprint != 0) {
                    f(Entry{slot.fingerprint, slot.albums, keyOf(s, slot)});
                }
            }
        }
    }
    std::int64_t distinct() const;
    void clear();

private:
    struct Slot {
        std::uint64_t fingerprint = 0; // 0: empty
        std::uint32_t albums = 0;
        std::uint32_t firstKey = 0; // from base_; kFar: in the shard's far map
    };
    static_assert(sizeof(Slot) == 16);
    static constexpr std::uint32_t kFar = 0xffffffffu;
    struct Shard {
        std::mutex lock;
        std::vector<Slot> table;
        std::size_t used = 0;
        std::unordered_map<std::uint64_t, std::int64_t> far; // first keys that did not fit
    };
    std::int64_t keyOf(const Shard& s, const Slot& slot) const {
        return slot.firstKey == kFar ? s.far.at(slot.fingerprint)
                                     : base_ + std::int64_t(slot.firstKey);
    }
    void apply(unsigned shard, const std::vector<Item>& items);
    void place(Shard& s, std::uint64_t fingerprint, std::int64_t key, std::uint32_t n) const;
    void setKey(Shard& s, Slot& slot, std::int64_t key) const;

    std::int64_t base_;
    std::array<Shard, kShards> shards_;
};

// Counts by a number: those from first on in a flat table (no hashing on the common path),
// any other in a map.
class KeyedCounts {
public:
    KeyedCounts(int first, int count) : first_(first), flat_(std::size_t(count)) {}
    KeyedCount& operator[](int n) {
        const std::int64_t at = std::int64_t(n) - first_; // any year another tool stored
        return at >= 0 && at < std::int64_t(flat_.size()) ? flat_[std::size_t(at)] : others_[n];
    }
    void merge(const KeyedCounts& other);
    // Every number with albums, ascending.
    std::vector<std::pair<int, KeyedCount>> ascending() const;

private:
    int first_;
    std::vector<KeyedCount> flat_;
    std::unordered_map<int, KeyedCount> others_;
};

inline constexpr int kCommonYearsFrom = 1800;
inline constexpr int kCommonYears = 400;

// What one range (or several, merged) counted.
struct RangeTally {
    std::int64_t albums = 0;
    ValueTally value;
    std::unordered_map<std::uint64_t, SmallGroup> media;
    KeyedCount noMedia;
    ValueTally noMediaValue;
    std::unordered_map<std::uint64_t, SmallGroup> music;
    KeyedCount noMusic;
    // By year, and by month (year * 12 + month - 1); the common ones in flat tables.
    KeyedCounts years{kCommonYearsFrom, kCommonYears};
    KeyedCount noYear;
    KeyedCounts months{kCommonYearsFrom * 12, kCommonYears * 12};
    KeyedCount noDate;
    KeyedCount noArtist;
    KeyedCount noLabel;

    void merge(const RangeTally& other);
};

// Counts what the rows of range hold into tally and (artists, labels) into the shared counts.
// cancel, when set meanwhile, stops it with CountCancelled.
void tallyRange(Database& db, const KeyRange& range, RangeTally& tally, FingerprintCounts& artists,
                FingerprintCounts& labels, const QLocale& locale, const std::atomic<bool>* cancel);

// The month (year * 12 + month - 1) of an ISO date text as the catalogue stores it
// ("1996-12-16": four-digit year, a real calendar day, nothing else); none for anything else.
std::optional<int> isoDateMonth(QByteArrayView text) noexcept;
// The ISO text of a Julian day (years 0 to 9999).
QByteArray dayIsoText(std::int64_t day);

} // namespace cw
