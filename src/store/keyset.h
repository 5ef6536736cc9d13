#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cw {

// The keys of a record set in ascending order, held as runs of consecutive keys: a run costs
// 12 bytes however long it is, and a catalogue's keys are nearly dense (numbers handed out one
// after another, a few deleted), so a million albums take a few runs, not eight megabytes.
// Any 64-bit keys work, negative ones and both extremes included.
//
// Positions run from 0 to size() - 1. at() and find() take O(log runs); insert() and erase()
// O(runs), since the runs after the change shift by one position.
class Keyset {
public:
    Keyset();

    std::int64_t size() const { return std::int64_t(offsets_.back()); }
    bool empty() const { return size() == 0; }
    std::size_t runCount() const { return starts_.size(); }
    // The memory the runs take, reserve included.
    std::size_t bytes() const;

    // The key at position (0 <= position < size()).
    std::int64_t at(std::int64_t position) const;
    std::int64_t front() const { return starts_.front(); }
    std::int64_t back() const;
    // The position of key; -1 when it is not in the set.
    std::int64_t find(std::int64_t key) const;
    // The position key has or would take: the number of keys below it.
    std::int64_t lowerBound(std::int64_t key) const;

    // Adds a key that is not in the set yet.
    void insert(std::int64_t key);
    // Removes the key at position.
    void erase(std::int64_t position);

    // Building in ascending order: key must be greater than back(). Throws std::length_error
    // beyond 2^32 - 1 keys.
    void append(std::int64_t key);
    // Adds back() + 1 (the set is not empty).
    void extendLastRun() { grow(); }
    // Adds every key of other, all of which are greater than back().
    void append(const Keyset& other);
    // Room for this many runs in all, so appending them does not reallocate.
    void reserveRuns(std::size_t runs);
    void shrinkToFit();

    // A set of the keys first .. first + count - 1.
    static Keyset range(std::int64_t first, std::int64_t count);

private:
    std::int64_t lengthOf(std::size_t run) const {
        return std::int64_t(offsets_[run + 1] - offsets_[run]);
    }
    std::int64_t lastOf(std::size_t run) const { return starts_[run] + (lengthOf(run) - 1); }
    // The run holding position.
    std::size_t runAt(std::int64_t position) const;
    void shiftFrom(std::size_t run, bool up);
    void grow();

    std::vector<std::int64_t> starts_;   // the first key of each run
    std::vector<std::uint32_t> offsets_; // the position of each run's first key, then size()
};

} // namespace cw
