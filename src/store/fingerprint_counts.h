#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace cw {

// The catalogue's keys cut into at most 65,536 pieces of a power of two keys each, from the
// least key counted: where a text was first met is kept as its piece (2 bytes, not a key's 8),
// and only those few pieces are read again to find the commonest texts' first albums.
class KeyPieces {
public:
    static constexpr std::uint32_t kMaxPieces = 65536;
    KeyPieces(std::int64_t least, std::int64_t greatest);
    // Keys below least fall in the first piece, keys past the last piece in the last.
    std::uint16_t pieceOf(std::int64_t key) const noexcept;
    std::int64_t lowOf(std::uint16_t piece) const noexcept;
    std::int64_t highOf(std::uint16_t piece) const noexcept;

private:
    std::int64_t least_;
    unsigned shift_ = 0;
    std::uint32_t last_ = 0;
};

// How many albums share each fingerprint of a field with many values (artists, labels), and
// the piece of keys each was first met in, shared by the threads of one count: cut into
// shards, each behind a lock, and a thread hands its fingerprints over in batches, so the
// locks are taken a few hundred times a range, not once a row. Every distinct fingerprint
// keeps its own exact count, so the commonest are exact.
//
// Each takes 10 bytes: a shard's table is Robin Hood open addressing whose place stands for
// the low bits of the fingerprint, so a cell keeps only the rest of them (62 of the 64 bits
// are told apart), the count and its distance from its place in 8 bytes, and its first piece
// in 2 beside it; a count too large for its cell is kept aside. Tables double while small,
// then grow by a seventh to a quarter at a time, and are kept at most 80% full: about 14 bytes
// a text whatever their number (16-byte entries in tables doubling at 70% took about 35).
class FingerprintCounts {
public:
    static constexpr unsigned kShards = 64;
    // The bits of a fingerprint below its shard's that an entry keeps.
    static constexpr unsigned kKeptBits = 56;

    // What tells entries apart: the fingerprint less the two bits the cells do not keep.
    static std::uint64_t identityOf(std::uint64_t fingerprint) noexcept;

    struct Entry {
        std::uint64_t identity = 0;
        std::uint64_t albums = 0;
        std::uint16_t firstPiece = 0;
    };

    // A fingerprint waiting in a batch, in 10 bytes: every reader holds 128 batches.
    struct [[gnu::packed]] Pending {
        std::uint64_t fingerprint;
        std::uint16_t piece;
    };
    static_assert(sizeof(Pending) == 10);

    // A thread's own batches.
    class Batch {
    public:
        explicit Batch(FingerprintCounts& counts) : counts_(counts) {}
        ~Batch() { flush(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void add(std::uint64_t fingerprint, std::uint16_t piece);
        void flush();

    private:
        FingerprintCounts& counts_;
        std::array<std::vector<Pending>, kShards> pending_;
    };

    // Runs f(entry) for every entry for which keep(albums, firstPiece) holds, in no order.
    // Not while counting.
    template <class Keep, class F> void forEachWhere(Keep&& keep, F&& f) const {
        for (unsigned i = 0; i < kShards; ++i) {
            const Shard& s = shards_[i];
            for (std::size_t pos = 0; pos < s.table.cells.size(); ++pos) {
                if (const std::uint64_t cell = s.table.cells[pos]; cell != 0) {
                    const std::uint64_t albums = s.albums(cell);
                    if (keep(albums, s.table.pieces[pos])) {
                        f(Entry{(std::uint64_t(i) << kKeptBits) | s.table.kept(pos), albums,
                                s.table.pieces[pos]});
                    }
                }
            }
        }
    }
    std::int64_t distinct() const;
    // Cells in all, each of 10 bytes.
    std::size_t cellCount() const;
    void clear();

private:
    // An entry that found no cell within reach of its place, in the encoding of its table.
    struct Loose {
        std::uint64_t kept;
        std::uint64_t field;
        std::uint16_t piece;
    };
    // parts << low cells (parts 4 to 7): an entry's low bits pick its place within a part and
    // the remainder of the rest divided by parts the part; a cell keeps the quotient, the
    // count field (a count, or with its top bit set an index into the shard's large counts)
    // and how far the entry lies past its place.
    struct Table {
        std::vector<std::uint64_t> cells;
        std::vector<std::uint16_t> pieces;
        unsigned low = 4;
        unsigned parts = 4;

        std::size_t size() const { return std::size_t(parts) << low; }
        unsigned quotientShift() const { return low + 10; }
        std::uint64_t fieldMask() const { return (std::uint64_t(1) << (low + 4)) - 1; }
        std::uint64_t largeFlag() const { return std::uint64_t(1) << (low + 3); }
        void allocate();
        struct Spot {
            std::size_t place;
            std::uint64_t quotient;
        };
        Spot spot(std::uint64_t kept) const {
            const std::uint64_t high = kept >> low;
            std::uint64_t quotient = 0;
            // Divisions by constants, which the compiler makes multiplications.
            switch (parts) {
            case 4:
                quotient = high >> 2;
                break;
            case 5:
                quotient = high / 5;
                break;
            case 6:
                quotient = high / 6;
                break;
            default:
                quotient = high / 7;
                break;
            }
            const std::uint64_t part = high - quotient * parts;
            return {std::size_t((part << low) | (kept & ((std::uint64_t(1) << low) - 1))),
                    quotient};
        }
        std::uint64_t join(std::size_t place, std::uint64_t quotient) const;
        std::uint64_t kept(std::size_t pos) const;
        static constexpr std::size_t kNowhere = ~std::size_t(0);
        // Where an entry is, or kNowhere.
        std::size_t find(std::uint64_t kept) const;
        // Places an entry that is not in the table (Robin Hood: it takes the cell of one
        // nearer its own place, which moves on); the entry left without a cell when one
        // would lie too far past its place.
        std::optional<Loose> place(Loose entry);
    };
    struct Shard {
        std::mutex lock;
        Table table;
        std::size_t used = 0;
        std::vector<std::uint64_t> large; // counts too large for their cells

        std::uint64_t albums(std::uint64_t cell) const;
        void count(std::uint64_t kept, std::uint64_t albums, std::uint16_t piece);
        // Moves every entry (and extra) into the next larger table they all fit in.
        void grow(std::optional<Loose> extra);
    };
    void apply(unsigned shard, const std::vector<Pending>& items);

    std::array<Shard, kShards> shards_;
};

} // namespace cw
