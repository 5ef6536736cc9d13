#include "store/fingerprint_counts.h"

#include <algorithm>
#include <limits>

namespace cw {
namespace {

constexpr unsigned kDistanceBits = 6;
constexpr std::uint64_t kDistanceMask = (std::uint64_t(1) << kDistanceBits) - 1;
constexpr std::uint64_t kKeptMask = (std::uint64_t(1) << FingerprintCounts::kKeptBits) - 1;
constexpr unsigned kShardShift = 58;
// A thread hands a shard this many fingerprints at a time.
constexpr std::size_t kBatchItems = 32;
// At most this full (in hundredths), so a look-up stays a few cells long.
constexpr std::size_t kMaxLoadPercent = 80;
// A shard's table doubles while it has fewer cells.
constexpr std::size_t kDoublingBelow = 2048;

} // namespace

KeyPieces::KeyPieces(std::int64_t least, std::int64_t greatest) : least_(least) {
    const std::uint64_t span =
        greatest > least ? std::uint64_t(greatest) - std::uint64_t(least) : 0;
    while ((span >> shift_) >= kMaxPieces) {
        ++shift_;
    }
    last_ = std::uint32_t(span >> shift_);
}

std::uint16_t KeyPieces::pieceOf(std::int64_t key) const noexcept {
    if (key <= least_) {
        return 0;
    }
    const std::uint64_t piece = (std::uint64_t(key) - std::uint64_t(least_)) >> shift_;
    return std::uint16_t(piece < last_ ? piece : last_);
}

std::int64_t KeyPieces::lowOf(std::uint16_t piece) const noexcept {
    return piece == 0 ? std::numeric_limits<std::int64_t>::min()
                      : std::int64_t(std::uint64_t(least_) + (std::uint64_t(piece) << shift_));
}

std::int64_t KeyPieces::highOf(std::uint16_t piece) const noexcept {
    return piece >= last_
               ? std::numeric_limits<std::int64_t>::max()
               : std::int64_t(std::uint64_t(least_) + ((std::uint64_t(piece) + 1) << shift_) - 1);
}

std::uint64_t FingerprintCounts::identityOf(std::uint64_t fingerprint) noexcept {
    return ((fingerprint >> kShardShift) << kKeptBits) | (fingerprint & kKeptMask);
}

std::uint64_t FingerprintCounts::Table::join(std::size_t place, std::uint64_t quotient) const {
    const std::uint64_t high = quotient * parts + (std::uint64_t(place) >> low);
    return (high << low) | (std::uint64_t(place) & ((std::uint64_t(1) << low) - 1));
}

std::uint64_t FingerprintCounts::Table::kept(std::size_t pos) const {
    const std::uint64_t slot = cells[pos];
    const std::size_t n = size();
    const auto distance = std::size_t(slot & kDistanceMask);
    const std::size_t place = pos >= distance ? pos - distance : pos + n - distance;
    return join(place, slot >> quotientShift());
}

std::size_t FingerprintCounts::Table::find(std::uint64_t keptBits) const {
    if (cells.empty()) {
        return kNowhere;
    }
    const auto [place, quotient] = spot(keptBits);
    std::size_t pos = place;
    const std::size_t n = size();
    for (std::uint64_t distance = 0; distance <= kDistanceMask; ++distance) {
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

void FingerprintCounts::Table::allocate() {
    cells.assign(size(), 0);
    pieces.assign(size(), 0);
}

std::optional<FingerprintCounts::Loose> FingerprintCounts::Table::place(Loose entry) {
    const auto [place, quotient] = spot(entry.kept);
    std::size_t pos = place;
    std::uint64_t held = (quotient << quotientShift()) | (entry.field << kDistanceBits);
    std::uint16_t heldPiece = entry.piece;
    std::uint64_t distance = 0;
    const std::size_t n = size();
    for (;;) {
        std::uint64_t& cell = cells[pos];
        if (cell == 0) {
            cell = held | distance;
            pieces[pos] = heldPiece;
            return std::nullopt;
        }
        if ((cell & kDistanceMask) < distance) {
            const std::uint64_t taken = cell;
            cell = held | distance;
            held = taken & ~kDistanceMask;
            distance = taken & kDistanceMask;
            std::swap(pieces[pos], heldPiece);
        }
        pos = pos + 1 == n ? 0 : pos + 1;
        if (++distance > kDistanceMask) {
            const std::size_t heldPlace = (pos + n - std::size_t(distance % n)) % n;
            return Loose{join(heldPlace, held >> quotientShift()),
                         (held >> kDistanceBits) & fieldMask(), heldPiece};
        }
    }
}

std::uint64_t FingerprintCounts::Shard::albums(std::uint64_t slot) const {
    const std::uint64_t field = (slot >> kDistanceBits) & table.fieldMask();
    return (field & table.largeFlag()) != 0 ? large[field & (table.largeFlag() - 1)] : field;
}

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
        next.allocate();
        // The field in next's encoding: a large count's index stays, its flag moves.
        auto moved = [&](Loose e) {
            const std::uint64_t value = e.field & (table.largeFlag() - 1);
            e.field = (e.field & table.largeFlag()) != 0 ? next.largeFlag() | value : value;
            return !next.place(e);
        };
        bool fits = true;
        for (std::size_t pos = 0; fits && pos < table.cells.size(); ++pos) {
            if (const std::uint64_t cell = table.cells[pos]; cell != 0) {
                fits = moved({table.kept(pos), (cell >> kDistanceBits) & table.fieldMask(),
                              table.pieces[pos]});
            }
        }
        if (fits && extra) {
            fits = moved(*extra);
        }
        if (fits) {
            table = std::move(next);
            return;
        }
    }
}

void FingerprintCounts::Shard::count(std::uint64_t kept, std::uint64_t albums,
                                     std::uint16_t piece) {
    if (table.cells.empty()) {
        table.allocate();
    }
    if (const std::size_t found = table.find(kept); found != Table::kNowhere) {
        std::uint64_t& cell = table.cells[found];
        table.pieces[found] = std::min(table.pieces[found], piece);

        const std::uint64_t field = (cell >> kDistanceBits) & table.fieldMask();
        if ((field & table.largeFlag()) != 0) {
            large[field & (table.largeFlag() - 1)] += albums;
        } else if (field + albums < table.largeFlag()) {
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
    if ((used + 1) * 100 > table.size() * kMaxLoadPercent) {
        grow(std::nullopt);
    }
    std::uint64_t field = albums;
    if (albums >= table.largeFlag()) {
        large.push_back(albums);
        field = table.largeFlag() | (large.size() - 1);
    }
    if (const std::optional<Loose> loose = table.place({kept, field, piece})) {
        grow(loose);
    }
    ++used;
}

void FingerprintCounts::Batch::add(std::uint64_t fingerprint, std::uint16_t piece) {
    const unsigned shard = unsigned(fingerprint >> kShardShift);
    auto& items = pending_[shard];
    if (items.capacity() == 0) {
        items.reserve(kBatchItems);
    }
    items.push_back({fingerprint, piece});
    if (items.size() == kBatchItems) {
        counts_.apply(shard, items);
        items.clear();
    }
}

void FingerprintCounts::Batch::flush() {
    for (unsigned i = 0; i < kShards; ++i) {
        if (!pending_[i].empty()) {
            counts_.apply(i, pending_[i]);
            pending_[i].clear();
        }
    }
}

void FingerprintCounts::apply(unsigned shard, const std::vector<Pending>& items) {
    Shard& s = shards_[shard];
    const std::lock_guard hold(s.lock);
    // The batch's cells are fetched from memory together, not one miss after another while
    // the other threads wait for the lock.
    if (!s.table.cells.empty()) {
        for (const auto& item : items) {
            const std::size_t place = s.table.spot(item.fingerprint & kKeptMask).place;
            __builtin_prefetch(&s.table.cells[place], 1);
            __builtin_prefetch(&s.table.pieces[place], 1);
        }
    }
    // A field with few values (labels, a collection's main artists) fills a batch with runs of
    // the same one: each run is counted once, at its least piece.
    for (std::size_t i = 0; i < items.size();) {
        std::uint16_t piece = items[i].piece;
        std::size_t j = i + 1;
        for (; j < items.size() && items[j].fingerprint == items[i].fingerprint; ++j) {
            piece = std::min(piece, items[j].piece);
        }
        s.count(items[i].fingerprint & kKeptMask, j - i, piece);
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

std::size_t FingerprintCounts::cellCount() const {
    std::size_t n = 0;
    for (const Shard& s : shards_) {
        n += s.table.cells.size();
    }
    return n;
}

void FingerprintCounts::clear() {
    for (Shard& s : shards_) {
        s.table = Table();
        s.used = 0;
        std::vector<std::uint64_t>().swap(s.large);
    }
}

} // namespace cw
