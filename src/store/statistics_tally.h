#pragma once

#include "store/fingerprint_counts.h"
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
// Albums are bought in a narrower span than they were recorded; a range's table of months is
// kept small, since every reader has one.
inline constexpr int kCommonPurchaseYearsFrom = 1950;
inline constexpr int kCommonPurchaseYears = 100;

// What one range (or several, merged) counted. Each reader writes its own at every row: on
// cache lines of its own, not shared with the next reader's.
struct alignas(64) RangeTally {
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
    KeyedCounts months{kCommonPurchaseYearsFrom * 12, kCommonPurchaseYears * 12};
    KeyedCount noDate;
    KeyedCount noArtist;
    KeyedCount noLabel;

    void merge(const RangeTally& other);
};

// Counts what the rows of range hold into tally and (artists, labels, with the piece of keys
// each was met in) into the shared counts.
// cancel, when set meanwhile, stops it with CountCancelled.
void tallyRange(Database& db, const KeyRange& range, const KeyPieces& pieces, RangeTally& tally,
                FingerprintCounts& artists, FingerprintCounts& labels, const QLocale& locale,
                const std::atomic<bool>* cancel);

// The month (year * 12 + month - 1) of an ISO date text as the catalogue stores it
// ("1996-12-16": four-digit year, a real calendar day, nothing else); none for anything else.
std::optional<int> isoDateMonth(QByteArrayView text) noexcept;
// The ISO text of a Julian day (years 0 to 9999).
QByteArray dayIsoText(std::int64_t day);

} // namespace cw
