// The keyset's runs against a plain ordered set, and the key ranges cut from it, with keys
// anywhere in 64 bits.
#include "store/key_ranges.h"
#include "store/keyset.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace cw {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Counts the stretches of consecutive keys, which is what the keyset should hold as runs: {1, 2,
// 5} gives 2. The first flag is tested before k - 1 is computed; kMin can only come first in the
// ordered set, so the subtraction never overflows.
std::size_t runsIn(const std::set<std::int64_t>& model) {
    std::size_t runs = 0;
    std::int64_t previous = 0;
    bool first = true;
    for (const std::int64_t k : model) {
        if (first || k - 1 != previous) {
            ++runs;
        }
        previous = k;
        first = false;
    }
    return runs;
}

// Compares the keyset with the model in both directions, position to key and key to position. A
// failed ASSERT leaves only this function, so a caller that loops has to look at HasFatalFailure
// itself.
void expectSame(const Keyset& keys, const std::set<std::int64_t>& model) {
    ASSERT_EQ(keys.size(), std::int64_t(model.size()));
    EXPECT_EQ(keys.runCount(), runsIn(model));
    std::int64_t position = 0;
    for (const std::int64_t k : model) {
        ASSERT_EQ(keys.at(position), k) << "at " << position;
        ASSERT_EQ(keys.find(k), position) << "key " << k;
        ASSERT_EQ(keys.lowerBound(k), position) << "key " << k;
        // Probes the gap just after a run. The missing key must not be found, and its lower bound
        // is the place of the next key, or size() after the last one. The kMax test comes first
        // because kMax + 1 would overflow.
        if (k != kMax && !model.count(k + 1)) {
            EXPECT_EQ(keys.find(k + 1), -1) << "key " << k + 1;
            EXPECT_EQ(keys.lowerBound(k + 1), position + 1) << "key " << k + 1;
        }
        ++position;
    }
}

// Keys near the ends of 64 bits, round zero, and a dense block, so runs form, join and split.
std::int64_t someKey(std::mt19937_64& rng) {
    const std::int64_t anchors[] = {kMin, kMin + 3, -50, 0, 1000, std::int64_t(1) << 62, kMax - 3};
    const auto anchor = anchors[rng() % std::size(anchors)];
    const auto offset = std::int64_t(rng() % 8);
    // The offset runs from 0 to 7, but only 3 keys lie above kMax - 3, so there it is cut to 3 to
    // keep the sum within 64 bits. The windows from kMin and kMin + 3 overlap, which lets separate
    // runs grow together.
    return anchor == kMax - 3 ? anchor + std::min<std::int64_t>(offset, 3) : anchor + offset;
}

TEST(Keyset, InsertAndEraseAgreeWithAnOrderedSet) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // A fixed seed repeats the same steps, so the seed in the trace is enough to replay a
        // failure.
        std::mt19937_64 rng(seed);
        Keyset keys;
        std::set<std::int64_t> model;
        for (int step = 0; step < 300; ++step) {
            // About two steps in three insert, so the set tends to grow while erases still split
            // its runs. An empty model forces an insert, which also keeps the modulo below from
            // dividing by zero.
            if (model.empty() || rng() % 3 != 0) {
                const std::int64_t k = someKey(rng);
                // A key already present is skipped, so this test says nothing about inserting a
                // duplicate.
                if (!model.count(k)) {
                    keys.insert(k);
                    model.insert(k);
                }
            } else {
                // Keyset::erase takes a position, not a key; the model drops the element at the
                // same place in its order.
                const auto position = std::int64_t(rng() % model.size());
                keys.erase(position);
                model.erase(std::next(model.begin(), position));
            }
            expectSame(keys, model);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(Keyset, AppendingPartsJoinsRunsAtTheSeams) {
    Keyset low;
    for (std::int64_t k = kMin; k < kMin + 5; ++k) {
        low.append(k);
    }
    // The arguments are the first key and the count, not the two ends.
    Keyset middle = Keyset::range(-2, 5); // -2 .. 2
    Keyset high;
    high.append(3); // continues middle's run
    high.append(kMax - 1);
    high.append(kMax);
    Keyset all;
    // The parts have 1, 1 and 2 runs, so room is made for 4. That is an upper bound: 3 continues
    // the run -2 .. 2, which leaves 3 runs in the end.
    all.reserveRuns(low.runCount() + middle.runCount() + high.runCount());
    const std::size_t reserved = all.bytes();
    all.append(low);
    all.append(Keyset());
    all.append(middle);
    all.append(high);
    EXPECT_EQ(all.bytes(), reserved) << "joining reallocated";
    std::set<std::int64_t> model = {kMin, kMin + 1, kMin + 2, kMin + 3, kMin + 4, -2,  -1,
                                    0,    1,        2,        3,        kMax - 1, kMax};
    expectSame(all, model);
    EXPECT_EQ(all.runCount(), 3u);
}

TEST(Keyset, ADenseMillionIsOneRun) {
    Keyset keys;
    for (std::int64_t k = 1; k <= 1'000'000; ++k) {
        keys.append(k);
    }
    EXPECT_EQ(keys.runCount(), 1u);
    EXPECT_LT(keys.bytes(), 64u);
    EXPECT_EQ(keys.at(999'999), 1'000'000);
    // Positions count from 0, so 499,999 holds key 500,000. Once it is gone, key 500,001 takes
    // that position, and putting the key back must join the two runs again.
    keys.erase(499'999); // key 500000: the run splits
    EXPECT_EQ(keys.runCount(), 2u);
    EXPECT_EQ(keys.at(499'999), 500'001);
    EXPECT_EQ(keys.find(500'000), -1);
    keys.insert(500'000);
    EXPECT_EQ(keys.runCount(), 1u);
    EXPECT_EQ(keys.find(1'000'000), 999'999);
}

// Every 64-bit key in exactly one range, in ascending order.
void expectCoverAll(const std::vector<KeyRange>& ranges) {
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().low, kMin);
    EXPECT_EQ(ranges.back().high, kMax);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].low, ranges[i].high) << i;
        if (i > 0) {
            EXPECT_EQ(ranges[i].low - 1, ranges[i - 1].high) << i;
        }
    }
}

TEST(KeyRanges, EvenCutsCoverEveryKeyWhateverTheEnds) {
    struct Ends {
        std::int64_t least, greatest;
        std::size_t ranges; // how many come out of 4
    };
    // Fewer than 4 ranges come out when the ends leave too little to cut: 5 .. 6 gives 2. The
    // outer ranges still reach kMin and kMax, so keys outside the given ends are covered too.
    const Ends cases[] = {
        {1, std::int64_t(1) << 62, 4},
        {kMin, kMax, 4},
        {kMin, kMin, 1},
        {kMax, kMax, 2},
        {-7, 7, 4},
        {5, 6, 2},
        {1, 1'000'000, 4},
    };
    for (const Ends& c : cases) {
        SCOPED_TRACE(testing::Message() << c.least << " .. " << c.greatest);
        const auto ranges = evenRanges(c.least, c.greatest, 4);
        expectCoverAll(ranges);
        EXPECT_EQ(ranges.size(), c.ranges);
    }
    // Between the ends the cuts are even: a quarter of the span each.
    const auto quarters = evenRanges(kMin, kMax, 4);
    // The inner cuts should fall near -2^62, 0 and 2^62. The few keys of slack let the division
    // round either way.
    for (const auto& [at, expected] :
         {std::pair{1, kMin / 2}, std::pair{2, std::int64_t(0)}, std::pair{3, kMax / 2}}) {
        EXPECT_LE(quarters[std::size_t(at)].low, expected + 1) << at;
        EXPECT_GE(quarters[std::size_t(at)].low, expected - 2) << at;
    }
}

TEST(KeyRanges, BalancedCutsHoldAboutAsManyKeysEach) {
    Keyset keys;
    for (const std::int64_t k : {kMin, std::int64_t(-3), std::int64_t(1), std::int64_t(2)}) {
        keys.append(k);
    }
    // This makes 8 keys, very unevenly spread, so 4 balanced ranges must hold 2 each; cuts that
    // were even by key value would not.
    keys.append(Keyset::range(std::int64_t(1) << 62, 4));
    const auto ranges = balancedRanges(keys, 4);
    expectCoverAll(ranges);
    ASSERT_EQ(ranges.size(), 4u);
    for (const KeyRange& r : ranges) {
        // Counts the keys from low to high inclusive. lowerBound(r.high) leaves out high itself,
        // so it is added when present; asking for high + 1 instead would overflow in the last
        // range, which ends at kMax.
        EXPECT_EQ(
            keys.lowerBound(r.high) - keys.lowerBound(r.low) + (keys.find(r.high) >= 0 ? 1 : 0), 2);
    }
    expectCoverAll(balancedRanges(Keyset(), 4));
    expectCoverAll(balancedRanges(Keyset::range(kMax, 1), 4));
}

TEST(KeyRanges, RoundFromStartsAfterTheKeyAndComesBackToIt) {
    // The cuts fall near -50, 0 and 50, so the keys tried below lie beside a cut, on one, outside
    // the given ends and at the limits of 64 bits.
    const auto ranges = evenRanges(-100, 100, 4);
    for (const std::int64_t after : {kMin, std::int64_t(-51), std::int64_t(-50), std::int64_t(0),
                                     std::int64_t(100), kMax - 1, kMax}) {
        SCOPED_TRACE(after);
        const auto round = roundFrom(ranges, after);
        // Nothing follows kMax, so the round is the plain ranges from kMin on. The checks below
        // would also overflow on after + 1.
        if (after == kMax) {
            EXPECT_EQ(round, ranges);
            continue;
        }
        EXPECT_EQ(round.front().low, after + 1);
        EXPECT_EQ(round.back().high, after);
        // Unrolled from after + 1 to after, the ranges run on without a gap or an overlap.
        std::uint64_t covered = 0;
        // Adds up high - low, which is one less than a range's number of keys; adding round.size()
        // makes up for that. The full 2^64 wraps to 0 in unsigned arithmetic, so a gap or an
        // overlap would leave another number.
        for (std::size_t i = 0; i < round.size(); ++i) {
            EXPECT_LE(round[i].low, round[i].high);
            covered += std::uint64_t(round[i].high) - std::uint64_t(round[i].low);
            if (i > 0) {
                const std::int64_t previous = round[i - 1].high;
                // The step from kMax to kMin is the one place where the round may jump.
                EXPECT_EQ(round[i].low, previous == kMax ? kMin : previous + 1);
            }
        }
        EXPECT_EQ(covered + round.size(), 0u) << "all 2^64 keys once";
    }
}

} // namespace
} // namespace cw
