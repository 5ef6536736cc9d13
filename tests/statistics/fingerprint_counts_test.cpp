// The compact counts by fingerprint against a plain map, through every growth of their tables,
// counts too large for a cell and fingerprints that all want the same cells; and the pieces of
// keys they keep instead of keys.
#include "store/bit_mix.h"
#include "store/fingerprint_counts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <thread>

namespace cw {
namespace {

struct Counted {
    std::uint64_t albums = 0;
    std::uint16_t firstPiece = 0xffff;
};

struct Shape {
    const char* name;
    int distinct;
    int albumsEach;            // each fingerprint is counted 1 to albumsEach times
    std::uint64_t lowBitsMask; // the low bits fingerprints may differ in (all: ~0)
    int threads;
};

const Shape kShapes[] = {
    {"many distinct", 120'000, 3, ~std::uint64_t(0), 1},
    {"many distinct on four threads", 100'000, 2, ~std::uint64_t(0), 4},
    {"few with counts too large for a cell", 20, 40'000, ~std::uint64_t(0), 1},
    // Every one wants the same cell of its shard: distances run out and the table must grow.
    {"all in the same place", 6'000, 2, 0, 1},
};

class FingerprintCountsShape : public ::testing::TestWithParam<Shape> {};

TEST_P(FingerprintCountsShape, CountsAndFirstPiecesAsAPlainMapDoes) {
    const Shape& shape = GetParam();
    std::mt19937_64 rng(7);
    std::vector<std::uint64_t> fingerprints;
    for (int i = 0; i < shape.distinct; ++i) {
        const std::uint64_t mixed = mixBits(std::uint64_t(i) + 1);
        // Keep the shard bits and the high bits; the low ones only as the shape lets them be.
        fingerprints.push_back((mixed & ~(std::uint64_t(0xffff))) |
                               (mixed & 0xffff & shape.lowBitsMask));
    }
    struct Add {
        std::uint64_t fingerprint;
        std::uint16_t piece;
    };
    std::vector<Add> adds;
    std::map<std::uint64_t, Counted> model;
    for (const std::uint64_t f : fingerprints) {
        const int times = std::uniform_int_distribution<int>(1, shape.albumsEach)(rng);
        for (int t = 0; t < times; ++t) {
            const auto piece = std::uint16_t(rng() % 65536);
            adds.push_back({f, piece});
            Counted& c = model[FingerprintCounts::identityOf(f)];
            ++c.albums;
            c.firstPiece = std::min(c.firstPiece, piece);
        }
    }
    std::shuffle(adds.begin(), adds.end(), rng);

    FingerprintCounts counts;
    std::vector<std::thread> threads;
    for (int t = 0; t < shape.threads; ++t) {
        threads.emplace_back([&, t] {
            FingerprintCounts::Batch batch(counts);
            for (std::size_t i = std::size_t(t); i < adds.size(); i += std::size_t(shape.threads)) {
                batch.add(adds[i].fingerprint, adds[i].piece);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }

    EXPECT_EQ(counts.distinct(), std::int64_t(model.size()));
    std::map<std::uint64_t, Counted> counted;
    counts.forEachWhere(
        [](std::uint64_t, std::uint16_t) { return true; },
        [&](const FingerprintCounts::Entry& e) {
            EXPECT_TRUE(counted.emplace(e.identity, Counted{e.albums, e.firstPiece}).second);
        });
    ASSERT_EQ(counted.size(), model.size());
    for (const auto& [identity, c] : model) {
        const auto found = counted.find(identity);
        ASSERT_NE(found, counted.end()) << identity;
        EXPECT_EQ(found->second.albums, c.albums) << identity;
        EXPECT_EQ(found->second.firstPiece, c.firstPiece) << identity;
    }
    // At least two thirds of the cells in use once the tables are past their first size.
    if (shape.lowBitsMask != 0) {
        EXPECT_LE(double(counts.cellCount()), double(model.size()) * 1.5 + 64 * 112);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FingerprintCountsShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(KeyPieces, CutEveryKeyIntoOnePieceInOrder) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::pair<std::int64_t, std::int64_t> bounds[] = {
        {1, 1}, {0, 65535}, {0, 65536}, {-5, 3'000'000'000}, {kMin, kMax}, {kMax - 10, kMax}};
    for (const auto& [least, greatest] : bounds) {
        const KeyPieces pieces(least, greatest);
        const std::uint16_t last = pieces.pieceOf(greatest);
        EXPECT_EQ(pieces.lowOf(0), kMin);
        EXPECT_EQ(pieces.highOf(last), kMax);
        EXPECT_EQ(pieces.pieceOf(kMin), 0);
        EXPECT_EQ(pieces.pieceOf(kMax), last);
        EXPECT_EQ(pieces.pieceOf(least), 0);
        // Each piece's ends are in it, and the next begins where it ends.
        for (std::uint32_t p = 0; p <= last; p += 1 + last / 97) {
            const auto piece = std::uint16_t(p);
            EXPECT_EQ(pieces.pieceOf(pieces.lowOf(piece)), piece) << least << " " << p;
            EXPECT_EQ(pieces.pieceOf(pieces.highOf(piece)), piece) << least << " " << p;
            if (piece < last) {
                EXPECT_EQ(pieces.highOf(piece) + 1, pieces.lowOf(std::uint16_t(piece + 1)));
            }
        }
    }
}

} // namespace
} // namespace cw
