#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
// locks are taken a few hundred times a range, not once a row. Every text keeps its own exact
// count, but for the chance below.
//
// Each takes one 8-byte cell: a shard's table is Robin Hood open addressing whose place stands
// for the low bits of the fingerprint, so a cell keeps only the rest of them beside the count,
// the first piece and its distance from its place; a count too large for its cell is kept
// aside. 46 of the 64 bits are told apart: two texts share a count with a chance of one in
// 2^46 a pair, among a million artists once in some 140 counts, and the window shows it only
// when one of the two is among the 20 commonest, once in some three million counts. Tables double
// while small, then grow by a seventh to a quarter at a time, and are kept at most 80% full:
// about 11 bytes a text whatever their number (16-byte entries in tables doubling at 70% took
// about 35; 10-byte ones keeping 62 bits, 14).
class FingerprintCounts {
public:
    static constexpr unsigned kShards = 64;
    // The bits of a fingerprint below its shard's that an entry keeps.
    static constexpr unsigned kKeptBits = 40;
    // A cell's fields from its low end: the distance from its place, the count field (low + 4
    // bits for a table of parts << low cells), the first piece, and the quotient of at most
    // kKeptBits - low - 2 bits, which fits above them.
    static constexpr unsigned kDistanceBits = 6;
    static constexpr unsigned kPieceBits = 16;
    static_assert(kDistanceBits + 4 + kPieceBits + kKeptBits - 2 <= 64);

    // What tells entries apart: the fingerprint less the bits the cells do not keep.
    static std::uint64_t identityOf(std::uint64_t fingerprint) noexcept;

    struct Entry {
        std::uint64_t identity = 0;
        std::uint64_t albums = 0;
        std::uint16_t firstPiece = 0;
    };

    // A fingerprint waiting in a batch, in 8 bytes (every reader holds 128 batches): the
    // bits kept, and the piece above them; its batch says its shard.
    using Pending = std::uint64_t;
    static constexpr std::size_t kBatchItems = 32;

    // A thread's own batches, one for each shard, in one block.
    class Batch {
    public:
        explicit Batch(FingerprintCounts& counts);
        ~Batch() { flush(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void add(std::uint64_t fingerprint, std::uint16_t piece);
        void flush();

    private:
        FingerprintCounts& counts_;
        std::unique_ptr<Pending[]> pending_;
        std::array<std::uint8_t, kShards> filled_{};
    };

    // Runs f(entry) for every entry for which keep(albums, firstPiece) holds, in no order.
    // Not while counting.
    template <class Keep, class F> void forEachWhere(Keep&& keep, F&& f) const {
        for (unsigned i = 0; i < kShards; ++i) {
            const Shard& s = shards_[i];
            for (std::size_t pos = 0; pos < s.table.allocated; ++pos) {
                if (const std::uint64_t cell = s.table.cells[pos]; cell != 0) {
                    const std::uint64_t albums = s.albums(cell);
                    const std::uint16_t piece = s.table.pieceIn(cell);
                    if (keep(albums, piece)) {
                        f(Entry{(std::uint64_t(i) << kKeptBits) | s.table.kept(pos), albums,
                                piece});
                    }
                }
            }
        }
    }
    std::int64_t distinct() const;
    // Cells in all, each of 8 bytes.
    std::size_t cellCount() const;
    void clear();

private:
    // An entry that found no cell within reach of its place, in the encoding of its table.
    struct Loose {
        std::uint64_t kept;
        std::uint64_t field;
        std::uint16_t piece;
    };
    // A table's cells, zeroed, in chunks of one size: the chunks a grown table lets go are
    // the ones the next growth of any table takes. Blocks of every size would leave holes in
    // the heap that no larger table fits (a megabyte at 486k texts).
    class CellChunks {
    public:
        static constexpr unsigned kShift = 9; // 512 cells, 4 KB
        CellChunks() = default;
        // A table of more cells than a chunk has a whole number of chunks.
        explicit CellChunks(std::size_t cells);
        ~CellChunks();
        CellChunks(CellChunks&& other) noexcept : chunks_(std::move(other.chunks_)) {}
        CellChunks& operator=(CellChunks&& other) noexcept;
        CellChunks(const CellChunks&) = delete;
        CellChunks& operator=(const CellChunks&) = delete;

        std::uint64_t& operator[](std::size_t pos) {
            return chunks_[pos >> kShift][pos & ((std::size_t(1) << kShift) - 1)];
        }
        std::uint64_t operator[](std::size_t pos) const {
            return chunks_[pos >> kShift][pos & ((std::size_t(1) << kShift) - 1)];
        }

    private:
        void release() noexcept;
        std::vector<std::uint64_t*> chunks_;
    };
    // parts << low cells (parts 4 to 7): an entry's low bits pick its place within a part and
    // the remainder of the rest divided by parts the part; a cell keeps, from its top, the
    // quotient, the first piece, the count field (a count, or with its top bit set an index
    // into the shard's large counts) and how far the entry lies past its place.
    struct Table {
        CellChunks cells;
        std::size_t allocated = 0; // cells; none before the first entry
        unsigned low = 4;
        unsigned parts = 4;

        std::size_t size() const { return std::size_t(parts) << low; }
        unsigned fieldBits() const { return low + 4; }
        unsigned pieceShift() const { return kDistanceBits + fieldBits(); }
        unsigned quotientShift() const { return pieceShift() + kPieceBits; }
        std::uint16_t pieceIn(std::uint64_t cell) const {
            return std::uint16_t(cell >> pieceShift());
        }
        std::uint64_t fieldMask() const { return (std::uint64_t(1) << fieldBits()) - 1; }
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
    void apply(unsigned shard, const Pending* items, std::size_t count);

    std::array<Shard, kShards> shards_;
};

} // namespace cw
