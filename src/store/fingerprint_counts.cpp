/*
 * Tallies fingerprints from several threads in compact hash tables, with the least key piece each
 * was met in. A thread's Batch sorts fingerprints by shard and passes them to apply, which holds
 * that shard's lock while Shard::count finds or places each cell, growing the table when it is too
 * full or an entry lies too far out. No cell holds a whole key: its position supplies the rest.
 * Totals are complete once each Batch is flushed; reading or clearing them takes no lock, so
 * counting must have ended.
 */
#include "store/fingerprint_counts.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <new>

namespace cw {
namespace {

constexpr unsigned kDistanceBits = FingerprintCounts::kDistanceBits;
constexpr unsigned kPieceBits = FingerprintCounts::kPieceBits;
// Doubles as the farthest an entry may lie from its place: 63 cells.
constexpr std::uint64_t kDistanceMask = (std::uint64_t(1) << kDistanceBits) - 1;
constexpr std::uint64_t kKeptMask = (std::uint64_t(1) << FingerprintCounts::kKeptBits) - 1;
constexpr unsigned kShardShift = 58;
constexpr unsigned kPendingPieceShift = 48;
// The piece must clear the 40 kept bits of a pending item and still end within 64: 48 + 16 is
// exactly 64.
static_assert(kPendingPieceShift >= FingerprintCounts::kKeptBits &&
              kPendingPieceShift + kPieceBits <= 64);
// At most this full (in hundredths), so a look-up stays a few cells long.
constexpr std::size_t kMaxLoadPercent = 80;
// A shard's table doubles while it has fewer cells.
constexpr std::size_t kDoublingBelow = 2048;

} // namespace

// Doubles the piece size until the last piece's number fits 16 bits. Keys 1 to 100001 span 100000,
// so one shift gives pieces of two keys, the last numbered 50000.
KeyPieces::KeyPieces(std::int64_t least, std::int64_t greatest) : least_(least) {
    // Subtracted as unsigned because the distance between two signed keys can exceed the signed
    // range.
    const std::uint64_t span =
        greatest > least ? std::uint64_t(greatest) - std::uint64_t(least) : 0;
    while ((span >> shift_) >= kMaxPieces) {
        ++shift_;
    }
    last_ = std::uint32_t(span >> shift_);
}

std::uint16_t KeyPieces::pieceOf(std::int64_t key) const noexcept {
    // Without this, a key below least_ would wrap to a huge distance and land in the last piece.
    if (key <= least_) {
        return 0;
    }
    const std::uint64_t piece = (std::uint64_t(key) - std::uint64_t(least_)) >> shift_;
    return std::uint16_t(piece < last_ ? piece : last_);
}

// The first piece reaches down to the smallest integer and the last, in highOf, up to the largest,
// so that the ranges cover the same stray keys pieceOf clamps into them.
std::int64_t KeyPieces::lowOf(std::uint16_t piece) const noexcept {
    return piece == 0 ? std::numeric_limits<std::int64_t>::min()
                      : std::int64_t(std::uint64_t(least_) + (std::uint64_t(piece) << shift_));
}

std::int64_t KeyPieces::highOf(std::uint16_t piece) const noexcept {
    return piece >= last_
               ? std::numeric_limits<std::int64_t>::max()
               : std::int64_t(std::uint64_t(least_) + ((std::uint64_t(piece) + 1) << shift_) - 1);
}

// Bits 40 to 57 are dropped, so fingerprints differing only there are counted as one.
std::uint64_t FingerprintCounts::identityOf(std::uint64_t fingerprint) noexcept {
    return ((fingerprint >> kShardShift) << kKeptBits) | (fingerprint & kKeptMask);
}

// Undoes spot. With low 4 and parts 4, kept bits 4660 give place 52 and quotient 72; here 72 * 4 +
// 3 = 291, and 291 * 16 + 4 = 4660 again.
std::uint64_t FingerprintCounts::Table::join(std::size_t place, std::uint64_t quotient) const {
    const std::uint64_t high = quotient * parts + (std::uint64_t(place) >> low);
    return (high << low) | (std::uint64_t(place) & ((std::uint64_t(1) << low) - 1));
}

std::uint64_t FingerprintCounts::Table::kept(std::size_t pos) const {
    const std::uint64_t slot = cells[pos];
    const std::size_t n = size();
    const auto distance = std::size_t(slot & kDistanceMask);
    // Steps back round the end of the table. The smallest table has 64 cells and a distance is at
    // most 63, so one wrap is enough.
    const std::size_t place = pos >= distance ? pos - distance : pos + n - distance;
    return join(place, slot >> quotientShift());
}

std::size_t FingerprintCounts::Table::find(std::uint64_t keptBits) const {
    if (allocated == 0) {
        return kNowhere;
    }
    const auto [place, quotient] = spot(keptBits);
    std::size_t pos = place;
    const std::size_t n = size();
    for (std::uint64_t distance = 0; distance <= kDistanceMask; ++distance) {
        // Zero can mean empty because a stored entry counts at least one album, which leaves its
        // count field nonzero.
        const std::uint64_t slot = cells[pos];
        // Past an empty slot, or one nearer its own place, the entry would have been met.
        if (slot == 0 || (slot & kDistanceMask) < distance) {
            return kNowhere;
        }
        if ((slot & kDistanceMask) == distance && (slot >> quotientShift()) == quotient) {
            return pos;
        }
        pos = pos + 1 == n ? 0 : pos + 1;
    }
    return kNowhere;
}

FingerprintCounts::CellChunks::CellChunks(std::size_t cells) {
    // Tables below 512 cells get a single chunk of their own size; cells must not be zero, since
    // it is divided by this.
    const std::size_t chunk = std::min(cells, std::size_t(1) << kShift);
    assert(cells % chunk == 0);
    // Reserved up front so that push_back cannot throw and lose the block just allocated.
    chunks_.reserve(cells / chunk);
    try {
        for (std::size_t made = 0; made < cells; made += chunk) {
            auto* p = static_cast<std::uint64_t*>(std::calloc(chunk, sizeof(std::uint64_t)));
            if (p == nullptr) {
                throw std::bad_alloc();
            }
            chunks_.push_back(p);
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the chunks made so far are
        // freed here.
        release();
        throw;
    }
}

FingerprintCounts::CellChunks::~CellChunks() {
    release();
}

FingerprintCounts::CellChunks&
FingerprintCounts::CellChunks::operator=(CellChunks&& other) noexcept {
    if (this != &other) {
        release();
        chunks_ = std::move(other.chunks_);
        other.chunks_.clear();
    }
    return *this;
}

void FingerprintCounts::CellChunks::release() noexcept {
    for (std::uint64_t* p : chunks_) {
        std::free(p);
    }
    chunks_.clear();
}

void FingerprintCounts::Table::allocate() {
    allocated = size();
    cells = CellChunks(allocated);
}

// The entry handed back may be another than the one passed in, which by then can already sit in
// the table; the caller must place the returned one elsewhere or its count is lost.
std::optional<FingerprintCounts::Loose> FingerprintCounts::Table::place(Loose entry) {
    const auto [place, quotient] = spot(entry.kept);
    std::size_t pos = place;
    std::uint64_t held = (quotient << quotientShift()) |
                         (std::uint64_t(entry.piece) << pieceShift()) |
                         (entry.field << kDistanceBits);
    std::uint64_t distance = 0;
    const std::size_t n = size();
    for (;;) {
        std::uint64_t& cell = cells[pos];
        if (cell == 0) {
            cell = held | distance;
            return std::nullopt;
        }
        // The entry farther from its place takes the cell. This keeps the order that lets find
        // stop early.
        if ((cell & kDistanceMask) < distance) {
            const std::uint64_t taken = cell;
            cell = held | distance;
            held = taken & ~kDistanceMask;
            distance = taken & kDistanceMask;
        }
        pos = pos + 1 == n ? 0 : pos + 1;
        if (++distance > kDistanceMask) {
            // pos and distance have both moved one past the last cell tried, so their difference
            // is still the place. Distance is 64 here, hence the remainder for a table of 64
            // cells.
            const std::size_t heldPlace = (pos + n - std::size_t(distance % n)) % n;
            return Loose{join(heldPlace, held >> quotientShift()),
                         (held >> kDistanceBits) & fieldMask(), pieceIn(held)};
        }
    }
}

std::uint64_t FingerprintCounts::Shard::albums(std::uint64_t slot) const {
    const std::uint64_t field = (slot >> kDistanceBits) & table.fieldMask();
    return (field & table.largeFlag()) != 0 ? large[field & (table.largeFlag() - 1)] : field;
}

// The old table stays intact until everything fits in the next; a failed attempt is dropped and a
// larger size tried. Sizes run 64, 128 and so on to 2048, then 2560, 3072, 3584, 4096.
void FingerprintCounts::Shard::grow(std::optional<Loose> extra) {
    Table next;
    next.low = table.low;
    next.parts = table.parts;
    for (;;) {
        // Small tables double (moving every entry costs more than those cells save); large
        // ones grow by a seventh to a quarter, where the memory is.
        if (next.size() < kDoublingBelow) {
            ++next.low;
        } else if (next.parts == 7) {
            next.parts = 4;
            ++next.low;
        } else {
            ++next.parts;
        }
        // Replaces the cells of a failed attempt with zeroed ones.
        next.allocate();
        // The field in next's encoding: a large count's index stays, its flag moves.
        auto moved = [&](Loose e) {
            // low never shrinks, so a plain count or an index that fitted the old field fits the
            // new one too.
            const std::uint64_t value = e.field & (table.largeFlag() - 1);
            e.field = (e.field & table.largeFlag()) != 0 ? next.largeFlag() | value : value;
            return !next.place(e);
        };
        bool fits = true;
        for (std::size_t pos = 0; fits && pos < table.allocated; ++pos) {
            if (const std::uint64_t cell = table.cells[pos]; cell != 0) {
                fits = moved({table.kept(pos), (cell >> kDistanceBits) & table.fieldMask(),
                              table.pieceIn(cell)});
            }
        }
        if (fits && extra) {
            // The extra entry is in the old table's encoding, like the rest, and goes through the
            // same conversion.
            fits = moved(*extra);
        }
        if (fits) {
            table = std::move(next);
            return;
        }
    }
}

// Adds albums, at least one, to an entry or creates it. The caller holds the shard's lock.
void FingerprintCounts::Shard::count(std::uint64_t kept, std::uint64_t albums,
                                     std::uint16_t piece) {
    if (table.allocated == 0) {
        table.allocate();
    }
    if (const std::size_t found = table.find(kept); found != Table::kNowhere) {
        std::uint64_t& cell = table.cells[found];
        // Threads deliver keys in no set order, so the least piece is kept rather than the first
        // to arrive.
        if (piece < table.pieceIn(cell)) {
            const unsigned shift = table.pieceShift();
            const std::uint64_t mask = (std::uint64_t(1) << kPieceBits) - 1;
            cell = (cell & ~(mask << shift)) | (std::uint64_t(piece) << shift);
        }

        const std::uint64_t field = (cell >> kDistanceBits) & table.fieldMask();
        if ((field & table.largeFlag()) != 0) {
            large[field & (table.largeFlag() - 1)] += albums;
        } else if (field + albums < table.largeFlag()) {
            // The sum stays below the flag, so the addition cannot carry into the flag or the
            // piece. With low 4 the flag is 128: 120 + 7 stays in the cell, 120 + 10 moves to
            // large.
            cell += albums << kDistanceBits;
        } else {
            // Fewer large counts than cells, so the index always fits beside the flag.
            large.push_back(field + albums);
            const std::uint64_t index = large.size() - 1;
            cell = (cell & ~(table.fieldMask() << kDistanceBits)) |
                   ((table.largeFlag() | index) << kDistanceBits);
        }
        return;
    }
    // Checked before the new entry goes in: in a table of 64 cells the 52nd text triggers growth,
    // as 5200 exceeds 5120.
    if ((used + 1) * 100 > table.size() * kMaxLoadPercent) {
        grow(std::nullopt);
    }
    // Encoded only after any growth, because the flag's position depends on the table's size.
    std::uint64_t field = albums;
    if (albums >= table.largeFlag()) {
        large.push_back(albums);
        field = table.largeFlag() | (large.size() - 1);
    }
    // grow carries the displaced entry over with the others; used then rises by one whichever
    // entry was displaced.
    if (const std::optional<Loose> loose = table.place({kept, field, piece})) {
        grow(loose);
    }
    ++used;
}

// The items start uninitialised; filled_ says how many of each shard's 32 are valid. The counts
// must outlive the batch, whose destructor flushes into them.
FingerprintCounts::Batch::Batch(FingerprintCounts& counts)
    : counts_(counts), pending_(new Pending[kShards * kBatchItems]) {}

void FingerprintCounts::Batch::add(std::uint64_t fingerprint, std::uint16_t piece) {
    const unsigned shard = unsigned(fingerprint >> kShardShift);
    Pending* items = &pending_[shard * kBatchItems];
    items[filled_[shard]++] = (fingerprint & kKeptMask) | (Pending(piece) << kPendingPieceShift);
    // Emptied as soon as it is full, so the next add always has room.
    if (filled_[shard] == kBatchItems) {
        counts_.apply(shard, items, kBatchItems);
        filled_[shard] = 0;
    }
}

// Hands over partly filled batches; until then their fingerprints are missing from the counts.
void FingerprintCounts::Batch::flush() {
    for (unsigned i = 0; i < kShards; ++i) {
        if (filled_[i] != 0) {
            counts_.apply(i, &pending_[i * kBatchItems], filled_[i]);
            filled_[i] = 0;
        }
    }
}

void FingerprintCounts::apply(unsigned shard, const Pending* items, std::size_t count) {
    Shard& s = shards_[shard];
    const std::lock_guard hold(s.lock);
    // The batch's cells are fetched from memory together, not one miss after another while
    // the other threads wait for the lock.
    if (s.table.allocated != 0) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t place = s.table.spot(items[i] & kKeptMask).place;
            __builtin_prefetch(&s.table.cells[place], 1);
        }
    }
    // A field with few values (labels, a collection's main artists) fills a batch with runs of
    // the same one: each run is counted once, at its least piece.
    for (std::size_t i = 0; i < count;) {
        // Only neighbours are merged: A A B A makes three calls, with 2, 1 and 1 albums. The
        // result is the same as counting one by one.
        const std::uint64_t kept = items[i] & kKeptMask;
        auto piece = std::uint16_t(items[i] >> kPendingPieceShift);
        std::size_t j = i + 1;
        for (; j < count && (items[j] & kKeptMask) == kept; ++j) {
            piece = std::min(piece, std::uint16_t(items[j] >> kPendingPieceShift));
        }
        s.count(kept, j - i, piece);
        i = j;
    }
}

std::int64_t FingerprintCounts::distinct() const {
    std::int64_t n = 0;
    for (const Shard& s : shards_) {
        n += std::int64_t(s.used);
    }
    return n;
}

// Includes empty cells; a shard that has met no text adds none.
std::size_t FingerprintCounts::cellCount() const {
    std::size_t n = 0;
    for (const Shard& s : shards_) {
        n += s.table.allocated;
    }
    return n;
}

void FingerprintCounts::clear() {
    for (Shard& s : shards_) {
        s.table = Table();
        s.used = 0;
        // Swapping with an empty vector gives the memory back, where clear() would keep its
        // capacity.
        std::vector<std::uint64_t>().swap(s.large);
    }
}

} // namespace cw
