#pragma once

#include <cstdint>
#include <vector>

namespace cw {

class Keyset;

// A range of keys, both ends included (low <= high).
struct KeyRange {
    std::int64_t low;
    std::int64_t high;
    bool operator==(const KeyRange&) const = default;
};

// Ranges that together hold every 64-bit key once, in ascending order. The cuts fall evenly
// between least and greatest (least <= greatest); the first range is open below and the last
// above, so a key stored meanwhile outside [least, greatest] is not missed. Fewer than count
// ranges when the span is narrower than count keys. No arithmetic here can overflow.
std::vector<KeyRange> evenRanges(std::int64_t least, std::int64_t greatest, unsigned count);

// The same, cut so that each range holds about as many of keys' keys.
std::vector<KeyRange> balancedRanges(const Keyset& keys, unsigned count);

// ranges (as made above) in the order of a search that begins after the key after and goes
// round: the range holding after + 1 is split there, and the ranges are rotated so that the
// keys above after come first, then those from the lowest key up to after.
std::vector<KeyRange> roundFrom(std::vector<KeyRange> ranges, std::int64_t after);

} // namespace cw
