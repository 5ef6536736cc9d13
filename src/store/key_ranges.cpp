/*
 * Cuts the whole 64-bit key space into adjoining ranges and reorders them for a search that starts
 * in the middle. evenRanges and balancedRanges differ only in how they choose the cuts; fromCuts
 * turns these into ranges without gap or overlap, which roundFrom relies on.
 */
#include "store/key_ranges.h"

#include "store/keyset.h"

#include <algorithm>
#include <limits>

namespace cw {
namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();

// Ranges whose lower ends are the cuts, after one open below; cuts ascending, repeats and the
// lowest key itself skipped.
std::vector<KeyRange> fromCuts(const std::vector<std::int64_t>& cuts) {
    std::vector<KeyRange> ranges;
    ranges.reserve(cuts.size() + 1);
    std::int64_t low = kLowest;
    for (const std::int64_t cut : cuts) {
        // Being above low, cut is never the lowest key, so cut - 1 cannot overflow. Cuts 5, 5, 9
        // give ranges up to 4, 5 to 8, and from 9.
        if (cut > low) {
            ranges.push_back({low, cut - 1});
            low = cut;
        }
    }
    ranges.push_back({low, kHighest});
    return ranges;
}

} // namespace

std::vector<KeyRange> evenRanges(std::int64_t least, std::int64_t greatest, unsigned count) {
    std::vector<std::int64_t> cuts;
    if (count > 1 && least <= greatest) {
        // The span of two 64-bit keys fits in 64 unsigned bits; so does each share of it.
        const std::uint64_t span = std::uint64_t(greatest) - std::uint64_t(least);
        const std::uint64_t share = span / count;
        const std::uint64_t rest = span % count;
        cuts.reserve(count - 1);
        for (unsigned i = 1; i < count; ++i) {
            // Equals span * i / count rounded down, without forming the large product. For keys 0
            // to 10 in 4 ranges, share and rest are both 2, the offsets 2, 5 and 7.
            const std::uint64_t offset = share * i + rest * i / count;
            cuts.push_back(std::int64_t(std::uint64_t(least) + offset));
        }
    }
    return fromCuts(cuts);
}

std::vector<KeyRange> balancedRanges(const Keyset& keys, unsigned count) {
    std::vector<std::int64_t> cuts;
    const std::int64_t n = keys.size();
    if (count > 1 && n > 0) {
        cuts.reserve(count - 1);
        for (unsigned i = 1; i < count; ++i) {
            // With fewer keys than ranges, positions repeat: 2 keys in 4 ranges give 0, 1, 1, and
            // fromCuts drops the repeat.
            cuts.push_back(keys.at(n * i / count));
        }
    }
    return fromCuts(cuts);
}

std::vector<KeyRange> roundFrom(std::vector<KeyRange> ranges, std::int64_t after) {
    // Also keeps after + 1 below from overflowing.
    if (after == kHighest || ranges.empty()) {
        return ranges; // nothing lies above: from the lowest key up
    }
    const std::int64_t start = after + 1;
    std::size_t at = 0;
    while (at < ranges.size() && ranges[at].high < start) {
        ++at;
    }
    if (at == ranges.size()) {
        return ranges;
    }
    std::vector<KeyRange> out;
    out.reserve(ranges.size() + 1);
    out.push_back({std::max(start, ranges[at].low), ranges[at].high});
    for (std::size_t i = at + 1; i < ranges.size(); ++i) {
        out.push_back(ranges[i]);
    }
    for (std::size_t i = 0; i < at; ++i) {
        out.push_back(ranges[i]);
    }
    // The lower part of the split range comes last. Ranges up to 9, 10 to 19 and from 20, with
    // after 14, become 15 to 19, from 20, up to 9, 10 to 14.
    if (ranges[at].low < start) {
        out.push_back({ranges[at].low, after});
    }
    return out;
}

} // namespace cw
