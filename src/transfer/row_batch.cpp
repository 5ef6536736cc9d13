/*
 * Packs checked rows into one byte buffer and writes them to the catalogue several rows at a time.
 * add() copies a row's text behind that of the rows before it and keeps offsets; insert() reads
 * them back through the batch's accessors and binds them to statements that are kept by row count
 * for reuse. Album fields start at Artist in both loops, so the two must cover the same range.
 */
#include "row_batch.h"

#include "row_check.h"
#include "store/album_rows.h"
#include "store/sqlite_database.h"

#include <map>
#include <memory>

namespace cw {
namespace {

// Rows a statement: 64 rows of nine values stay far below SQLite's limit on parameters.
constexpr std::size_t kRowsPerStatement = 64;

} // namespace

void RowBatch::add(const CheckedRow& row) {
    Row r;
    for (int f = fieldIndex(Field::Artist); f < kFieldCount; ++f) {
        if (!row.present[size_t(f)]) {
            continue;
        }
        r.present |= 1u << f;
        if (f == fieldIndex(Field::YearRecorded)) {
            r.year = *row.year;
            continue;
        }
        const QByteArrayView text = row.text[size_t(f)];
        // Offsets, not pointers: the append below may move the whole buffer.
        r.begin[size_t(f)] = std::uint32_t(bytes_.size());
        r.length[size_t(f)] = std::uint32_t(text.size());
        bytes_.append(text.data() ? text.data() : "", size_t(text.size()));
    }
    rows_.push_back(r);
}

void RowBatch::clear() {
    bytes_.clear();
    rows_.clear();
}

struct BatchInserter::Impl {
    Database& db;
    // By number of rows; the full size is used all along, others once at a file's end.
    std::map<std::size_t, std::unique_ptr<Statement>> statements;

    Statement& statement(std::size_t rows) {
        // A first request for this row count leaves a null pointer here, which the next lines
        // fill.
        auto& s = statements[rows];
        if (!s) {
            s = std::make_unique<Statement>(insertAlbums(db, rows));
        }
        return *s;
    }
};

BatchInserter::BatchInserter(Database& db) : d(new Impl{db, {}}) {}

BatchInserter::~BatchInserter() {
    delete d;
}

void BatchInserter::insert(const RowBatch& batch) {
    for (std::size_t first = 0; first < batch.size(); first += kRowsPerStatement) {
        // A full batch of 256 rows makes four statements of 64; 150 rows make 64, 64 and 22.
        const std::size_t rows = std::min(kRowsPerStatement, batch.size() - first);
        Statement& s = d->statement(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            for (int f = fieldIndex(Field::Artist); f < kFieldCount; ++f) {
                if (!batch.present(first + r, f)) {
                    continue;
                }
                const int index = albumParameter(r, Field(f));
                if (f == fieldIndex(Field::YearRecorded)) {
                    s.bind(index, batch.year(first + r));
                } else {
                    s.bindText(index, batch.text(first + r, f));
                }
            }
        }
        s.run();
    }
}

} // namespace cw
