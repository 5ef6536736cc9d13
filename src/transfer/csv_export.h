#pragma once

#include "transfer/transfer_progress.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace cw {

class Database;

struct ExportSummary {
    QString file;
    std::int64_t albums = 0;
    bool cancelled = false; // then no file was written
};

struct ExportOptions {
    // For a file meant for a spreadsheet: a value beginning with =, +, -, @, a tab or a CR is
    // written with an apostrophe before it, so the spreadsheet shows it as text instead of
    // running it as a formula. Such a file no longer imports back exactly.
    bool forSpreadsheet = false;
};

// Writes every album of the catalogue, in stored order, to csvPath as CSV with our header
// (Artist,Title,Label,Music Type,Media Type,Value,Year Recorded,Date Purchased,Notes), every
// value byte for byte as stored. The file is written beside the target under another name and
// renamed into place only when complete, so a failure or a cancel leaves no half file and an
// old file of that name as it was. Throws TransferError naming the file and saying why.
ExportSummary exportCsvFile(Database& db, const QString& csvPath, const ExportOptions& options,
                            const TransferProgress& progress = {});
inline ExportSummary exportCsvFile(Database& db, const QString& csvPath,
                                   const TransferProgress& progress = {}) {
    return exportCsvFile(db, csvPath, ExportOptions{}, progress);
}

// The same for the albums keyAt(0) .. keyAt(count - 1), in that order (a list the user
// filtered and sorted); a key no longer in the catalogue is left out.
ExportSummary exportCsvKeys(Database& db, const QString& csvPath, std::int64_t count,
                            const std::function<std::int64_t(std::int64_t)>& keyAt,
                            const TransferProgress& progress = {});

} // namespace cw
