/*
 * Keeps a sorted set of keys as two parallel vectors, the first key of each run and the position
 * of that key. offsets_ has one entry more than starts_, the total, so a run's length is the
 * difference of two neighbours. Lookups search one vector by halves and step into the run by
 * arithmetic. Changes edit the runs near the key, then shift the later positions by one, and they
 * keep neighbouring runs apart by at least one missing key.
 */
#include "store/keyset.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace cw {
namespace {

constexpr std::uint32_t kMaxKeys = std::numeric_limits<std::uint32_t>::max();

// key - start for start <= key, without overflow for any two 64-bit keys.
std::uint64_t distance(std::int64_t start, std::int64_t key) {
    return std::uint64_t(key) - std::uint64_t(start);
}

[[noreturn]] void tooMany() {
    throw std::length_error("a record set holds at most 4,294,967,295 records");
}

} // namespace

// The single 0 is the total of an empty set; size() and the append methods read offsets_.back()
// without a check.
Keyset::Keyset() : offsets_{0} {}

std::size_t Keyset::bytes() const {
    return starts_.capacity() * sizeof(std::int64_t) + offsets_.capacity() * sizeof(std::uint32_t);
}

std::size_t Keyset::runAt(std::int64_t position) const {
    // The closing total is left out of the search, as it starts no run. With offsets 0, 3, 5,
    // position 4 falls in run 1; if that run starts at key 20, at(4) gives 20 + (4 - 3) = 21.
    const auto at = std::upper_bound(offsets_.begin(), offsets_.end() - 1, std::uint32_t(position));
    return std::size_t(at - offsets_.begin()) - 1;
}

std::int64_t Keyset::at(std::int64_t position) const {
    const std::size_t run = runAt(position);
    return starts_[run] + (position - std::int64_t(offsets_[run]));
}

std::int64_t Keyset::back() const {
    return lastOf(starts_.size() - 1);
}

std::int64_t Keyset::find(std::int64_t key) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), key);
    if (after == starts_.begin()) {
        return -1;
    }
    const auto run = std::size_t(after - starts_.begin()) - 1;
    const std::uint64_t offset = distance(starts_[run], key);
    // The key lies in the gap after this run. The comparison is unsigned because the distance
    // between two keys can exceed the signed range.
    if (offset >= std::uint64_t(lengthOf(run))) {
        return -1;
    }
    return std::int64_t(offsets_[run]) + std::int64_t(offset);
}

std::int64_t Keyset::lowerBound(std::int64_t key) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), key);
    if (after == starts_.begin()) {
        return 0;
    }
    const auto run = std::size_t(after - starts_.begin()) - 1;
    const std::uint64_t offset = distance(starts_[run], key);
    if (offset >= std::uint64_t(lengthOf(run))) {
        // In a gap, the keys below are those up to the end of this run, which is where the next
        // run's positions begin, or the total after the last run.
        return std::int64_t(offsets_[run + 1]);
    }
    return std::int64_t(offsets_[run]) + std::int64_t(offset);
}

void Keyset::shiftFrom(std::size_t run, bool up) {
    for (std::size_t i = run; i < offsets_.size(); ++i) {
        offsets_[i] = up ? offsets_[i] + 1 : offsets_[i] - 1;
    }
}

void Keyset::grow() {
    if (offsets_.back() == kMaxKeys) {
        tooMany();
    }
    // The total also ends the last run, so raising it alone makes that run one key longer.
    ++offsets_.back();
}

void Keyset::insert(std::int64_t key) {
    if (offsets_.back() == kMaxKeys) {
        tooMany();
    }
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), key);
    const auto next = std::size_t(after - starts_.begin());
    // Keys are distinct, so key - 1 and key + 1 are computed only where they exist.
    const bool joinsBefore = next > 0 && key - 1 == lastOf(next - 1);
    const bool joinsAfter = next < starts_.size() && key + 1 == starts_[next];
    // The key closes the gap, so two runs become one. Inserting 3 into 1-2 and 4-5 turns starts 1,
    // 4 into 1, and offsets 0, 2, 4 into 0, 4, then 0, 5.
    if (joinsBefore && joinsAfter) {
        starts_.erase(starts_.begin() + std::ptrdiff_t(next));
        offsets_.erase(offsets_.begin() + std::ptrdiff_t(next));
        shiftFrom(next, true);
    } else if (joinsBefore) {
        shiftFrom(next, true);
    } else if (joinsAfter) {
        // The run now begins one key lower, but its first position is unchanged; only what follows
        // moves.
        starts_[next] = key;
        shiftFrom(next + 1, true);
    } else {
        starts_.insert(starts_.begin() + std::ptrdiff_t(next), key);
        // The new run takes over the position of the run it pushes back, or the total at the end.
        // Inserting 5 between 1-2 and 9 makes offsets 0, 2, 3 into 0, 2, 2, 3, then 0, 2, 3, 4.
        offsets_.insert(offsets_.begin() + std::ptrdiff_t(next), offsets_[next]);
        shiftFrom(next + 1, true);
    }
}

void Keyset::erase(std::int64_t position) {
    const std::size_t run = runAt(position);
    const std::int64_t within = position - std::int64_t(offsets_[run]);
    const std::int64_t length = lengthOf(run);
    if (length == 1) {
        starts_.erase(starts_.begin() + std::ptrdiff_t(run));
        offsets_.erase(offsets_.begin() + std::ptrdiff_t(run));
        shiftFrom(run, false);
    } else if (within == 0) {
        // The next key moves into the freed position, so this run's own offset stays.
        ++starts_[run];
        shiftFrom(run + 1, false);
    } else if (within == length - 1) {
        shiftFrom(run + 1, false);
    } else {
        // The run splits round the key.
        starts_.insert(starts_.begin() + std::ptrdiff_t(run + 1), starts_[run] + within + 1);
        // Written as the position before the removal, because the shift below lowers it with the
        // rest. Erasing position 2 from 1-5 gives starts 1, 4 and offsets 0, 3, 5, then 0, 2, 4.
        offsets_.insert(offsets_.begin() + std::ptrdiff_t(run + 1),
                        std::uint32_t(offsets_[run] + within + 1));
        shiftFrom(run + 1, false);
    }
}

void Keyset::append(std::int64_t key) {
    if (!starts_.empty() && key - 1 == back()) {
        grow();
        return;
    }
    if (offsets_.back() == kMaxKeys) {
        tooMany();
    }
    starts_.push_back(key);
    offsets_.push_back(offsets_.back() + 1);
}

void Keyset::append(const Keyset& other) {
    if (other.empty()) {
        return;
    }
    // Added in 64 bits, as the 32-bit sum could wrap, and checked before anything changes.
    if (std::uint64_t(size()) + std::uint64_t(other.size()) > kMaxKeys) {
        tooMany();
    }
    // Only the first run of other can touch the last run here; merging them keeps a run from being
    // stored as two.
    const bool joins = !starts_.empty() && other.front() - 1 == back();
    for (std::size_t run = 0; run < other.starts_.size(); ++run) {
        const auto length = std::uint32_t(other.lengthOf(run));
        if (run == 0 && joins) {
            offsets_.back() += length;
        } else {
            starts_.push_back(other.starts_[run]);
            offsets_.push_back(offsets_.back() + length);
        }
    }
}

void Keyset::reserveRuns(std::size_t runs) {
    starts_.reserve(runs);
    offsets_.reserve(runs + 1);
}

void Keyset::shrinkToFit() {
    starts_.shrink_to_fit();
    offsets_.shrink_to_fit();
}

Keyset Keyset::range(std::int64_t first, std::int64_t count) {
    Keyset keys;
    if (count <= 0) {
        return keys;
    }
    if (std::uint64_t(count) > kMaxKeys) {
        tooMany();
    }
    keys.starts_.push_back(first);
    // The constructor has already put 0 in offsets_, so the count completes one run.
    keys.offsets_.push_back(std::uint32_t(count));
    return keys;
}

} // namespace cw
