#pragma once

#include "transfer/csv_columns.h"
#include "transfer/transfer_progress.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace cw {

class Database;

struct RefusedRow {
    std::int64_t line = 0; // where the record starts, counted from 1
    QString reason;
};

struct ImportOptions {
    // False: read and check only, store nothing (a dry run, or the first look of the window).
    bool store = false;
    // Store the accepted rows even when others are refused; otherwise a refusal stores nothing.
    bool storeWhenRefused = false;
    // The file must still be the one an earlier check saw (ImportSummary::fileHash), or
    // nothing is stored.
    std::optional<std::uint64_t> expectedFileHash;
};

struct ImportSummary {
    static constexpr int kListedRefusals = 100;

    QString file;
    CsvLayout layout = CsvLayout::Other;
    char separator = ',';
    std::int64_t accepted = 0;   // albums to add; added when stored is set
    std::int64_t duplicates = 0; // already in the catalogue before the import
    std::int64_t refused = 0;
    std::int64_t blankLines = 0;
    std::vector<RefusedRow> refusedRows; // the first kListedRefusals, in file order
    QStringList ignoredColumns;          // header names of the columns not imported
    bool stored = false;
    bool cancelled = false;
    std::uint64_t fileHash = 0;
};

// Reads the CSV file at csvPath (ours, the online database's collection export, or any header
// naming some fields), checks every row against the catalogue's rules and skips the albums
// whose Artist, Title and Label equal those of an album already in the catalogue under the
// general text order (no value counting as the empty text). Rows of the file are not held
// against each other: two copies of one album are two albums. With options.store, the accepted rows
// are stored in one transaction, all or none: a refusal (unless storeWhenRefused), a cancel, a
// failure, a crash or a kill leaves the catalogue as it was.
//
// Throws TransferError when the file cannot be read at all or its header names no field, and
// DbError when the catalogue fails (a full disk); nothing is stored then.
ImportSummary importCsvFile(Database& db, const QString& csvPath, const ImportOptions& options,
                            const TransferProgress& progress = {});

} // namespace cw
