#pragma once

#include "store/catalogue_schema.h"

#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

class Database;
struct CheckedRow;

// Accepted rows on their way from the checks to the catalogue, their text copied into one
// buffer, so a batch can leave the reader (whose record is reused) and cross to another thread.
class RowBatch {
public:
    static constexpr std::size_t kRows = 256;

    void add(const CheckedRow& row);
    std::size_t size() const { return rows_.size(); }
    bool full() const { return rows_.size() >= kRows; }
    void clear();

    bool present(std::size_t row, int field) const { return (rows_[row].present >> field) & 1u; }
    std::int64_t year(std::size_t row) const { return rows_[row].year; }
    QByteArrayView text(std::size_t row, int field) const {
        const Row& r = rows_[row];
        return QByteArrayView(bytes_.data() + r.begin[size_t(field)],
                              qsizetype(r.length[size_t(field)]));
    }

private:
    struct Row {
        std::uint32_t present = 0; // bit f for field f
        std::int64_t year = 0;
        std::array<std::uint32_t, kFieldCount> begin{};
        std::array<std::uint32_t, kFieldCount> length{};
    };
    std::string bytes_;
    std::vector<Row> rows_;
};

// Stores batches into Alblums with statements of many rows each, so the per-statement work
// (the AUTOINCREMENT counter among it) is paid once for many albums. The caller holds the
// transaction.
class BatchInserter {
public:
    explicit BatchInserter(Database& db);
    ~BatchInserter();
    BatchInserter(const BatchInserter&) = delete;
    BatchInserter& operator=(const BatchInserter&) = delete;

    void insert(const RowBatch& batch);

private:
    struct Impl;
    Impl* d;
};

} // namespace cw
