#pragma once

#include <cstdint>

namespace cw {

// Spreads every bit of h over all 64 (the SplitMix64 finaliser): for fingerprints whose low or
// high bits pick a place in a table, and for sums of them that must not cancel.
inline std::uint64_t mixBits(std::uint64_t h) noexcept {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

} // namespace cw
