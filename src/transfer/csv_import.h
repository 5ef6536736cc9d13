#pragma once

#include "transfer/csv_columns.h"
#include "transfer/csv_reader.h"
#include "transfer/row_check.h"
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

// A row whose only fault is values longer than their field.
struct LongRow {
    std::int64_t line = 0;
    std::vector<LongValue> values;
};

struct ImportOptions {
    // False: read and check only, store nothing (a dry run, or the first look of the window).
    bool store = false;
    // Store the accepted rows even when others are refused; otherwise a refusal stores nothing.
    bool storeWhenRefused = false;
    // The file must still be the one an earlier check saw (ImportSummary::fileHash), or
    // nothing is stored.
    std::optional<std::uint64_t> expectedFileHash;
    // Take the rows whose only fault is values longer than their field, those values cut to
    // the field's length (whole characters); otherwise such rows are refused.
    bool shortenLong = false;
    // How a file without a byte-order mark is read.
    TextEncoding encoding = TextEncoding::Utf8;
};

struct ImportSummary {
    static constexpr int kListedRefusals = 100;

    QString file;
    CsvLayout layout = CsvLayout::Other;
    char separator = ',';
    std::int64_t accepted = 0;   // albums to add; added when stored is set
    std::int64_t duplicates = 0; // already in the catalogue before the import
    std::int64_t refused = 0;    // for any fault but long values
    std::int64_t emptyRows = 0;  // rows with every field empty, skipped (not in our own layout)
    std::vector<RefusedRow> refusedRows; // the first kListedRefusals, in file order
    QStringList ignoredColumns;          // header names of the columns not imported

    // Rows whose only fault is values longer than their field: refused, or with shortenLong
    // taken shortened (then counted among accepted or duplicates too).
    bool shortened = false; // shortenLong was asked for
    std::int64_t longRows = 0;
    std::int64_t longValues = 0;
    std::int64_t longRowsNew = 0;        // of longRows, those not already in the catalogue
    std::int64_t shortenedValues = 0;    // the long values of those, cut when shortened is set
    std::vector<LongRow> longRowsListed; // the first kListedRefusals

    TextEncoding encoding = TextEncoding::Utf8; // as the file was read
    // Values (or the header) whose bytes are not UTF-8, read as UTF-8: the file is most
    // likely in another encoding. notUtf8Example shows the first such value read as
    // Windows-1252, with its line.
    std::int64_t notUtf8Rows = 0;
    bool notUtf8 = false;
    QString notUtf8Example;
    // Rows with UTF-8 text beyond ASCII: read as Windows-1252 they would change.
    std::int64_t utf8Rows = 0;

    bool stored = false;
    bool cancelled = false;
    std::uint64_t fileHash = 0;

    // Rows not imported for a fault: those refused, and the long ones unless shortened.
    std::int64_t refusedInAll() const { return refused + (shortened ? 0 : longRows); }
};

// The warning for a file offered as Windows-1252 that also holds rows of UTF-8 text beyond
// ASCII, which would read otherwise: "Careful: 3 other rows are UTF-8 text ...".
QString utf8RowsWarning(std::int64_t rows);

// Reads the CSV file at csvPath (ours, the online database's collection export, or any header
// naming some fields), checks every row against the catalogue's rules (a row shorter than the
// header has its missing fields empty; one longer only with the extra fields empty; a row of
// empty fields is skipped but in our own layout) and skips the albums
// whose Artist, Title and Label equal those of an album already in the catalogue under the
// general text order (no value counting as the empty text; a row with none of the three is
// a duplicate only of an album equal in every field). Rows of the file are not held
// against each other: two copies of one album are two albums. With options.store, the accepted rows
// are stored in one transaction, all or none: a refusal (unless storeWhenRefused), a cancel, a
// failure, a crash or a kill leaves the catalogue as it was.
//
// Throws TransferError when the file cannot be read at all or its header names no field, and
// DbError when the catalogue fails (a full disk); nothing is stored then.
ImportSummary importCsvFile(Database& db, const QString& csvPath, const ImportOptions& options,
                            const TransferProgress& progress = {});

} // namespace cw
