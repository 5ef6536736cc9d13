#include "csv_import.h"

#include "album_key.h"
#include "csv_reader.h"
#include "row_check.h"
#include "store/record_sql.h"
#include "store/sqlite_database.h"
#include "transfer_error.h"

#include <QFile>
#include <QFileInfo>

namespace cw {
namespace {

// Rows between looks at the cancel token; reports go out when the file has moved on by a
// share of its size, so a large file gets a few hundred of them.
constexpr std::int64_t kRowsPerLook = 256;
constexpr std::int64_t kReportsPerFile = 400;

constexpr std::uint32_t kAllFields = ((1u << FieldCount) - 1) & ~(1u << FieldAlblumId);

// The catalogue's albums into keys; false when cancelled on the way.
bool loadCatalogueKeys(Database& db, AlbumKeySet& keys, const TransferProgress& progress) {
    const std::int64_t albums = db.queryInt("SELECT count(*) FROM Alblums");
    keys.reserve(std::size_t(albums));
    progress(TransferStage::ReadingCatalogue, 0, albums);
    if (progress.cancelled()) {
        return false;
    }
    Statement scan = db.prepare("SELECT Artist, Title, Label FROM Alblums");
    std::string scratch;
    std::int64_t done = 0;
    const std::int64_t step = std::max<std::int64_t>(kRowsPerLook, albums / kReportsPerFile);
    while (scan.step()) {
        keys.insert(albumKey(scan.columnUtf8(0), scan.columnUtf8(1), scan.columnUtf8(2), scratch));
        if (++done % step == 0) {
            if (progress.cancelled()) {
                scan.reset();
                return false;
            }
            progress(TransferStage::ReadingCatalogue, done, albums);
        }
    }
    scan.reset();
    return true;
}

void store(Statement& insert, const CheckedRow& row) {
    for (int f = FieldArtist; f < FieldCount; ++f) {
        if (!row.present[size_t(f)]) {
            continue;
        }
        if (f == FieldYearRecorded) {
            insert.bind(f, *row.year);
        } else {
            insert.bindText(f, row.text[size_t(f)]);
        }
    }
    insert.run();
}

} // namespace

ImportSummary importCsvFile(Database& db, const QString& csvPath, const ImportOptions& options,
                            const TransferProgress& progress) {
    ImportSummary summary;
    summary.file = csvPath;
    const QFileInfo info(csvPath);
    if (!info.exists()) {
        throw TransferError(
            QStringLiteral("Cannot import \"%1\": there is no such file.").arg(csvPath));
    }
    // A pipe or a device would never end, or never begin.
    if (!info.isFile()) {
        throw TransferError(QStringLiteral("Cannot import \"%1\": it is not a file.").arg(csvPath));
    }
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TransferError(
            QStringLiteral("Cannot read \"%1\": %2.").arg(csvPath, file.errorString()));
    }
    const std::int64_t fileBytes = info.size();
    CsvReader reader(file, csvPath);
    CsvRecord record;
    if (!reader.next(record)) {
        throw TransferError(
            QStringLiteral("The file \"%1\" is empty: it has no header line.").arg(csvPath));
    }
    const ColumnMap map = mapColumns(record, csvPath);
    summary.layout = map.layout;
    summary.separator = reader.separator();
    summary.ignoredColumns = map.ignored;

    // Begun before the catalogue is read, so the keys and the new rows meet one state of it.
    std::optional<Transaction> tx;
    std::optional<Statement> insert;
    if (options.store) {
        tx.emplace(db);
        insert.emplace(db.prepare(insertSql(kAllFields).constData()));
    }
    AlbumKeySet keys;
    if (!loadCatalogueKeys(db, keys, progress)) {
        summary.cancelled = true;
        return summary;
    }

    CheckedRow row;
    std::string scratch;
    std::int64_t rows = 0;
    std::int64_t reportedAt = 0;
    const std::int64_t reportEvery = std::max<std::int64_t>(1, fileBytes / kReportsPerFile);
    progress(TransferStage::CheckingRows, 0, fileBytes);
    while (reader.next(record)) {
        if (++rows % kRowsPerLook == 0) {
            if (progress.cancelled()) {
                summary.cancelled = true;
                return summary;
            }
            if (reader.bytesRead() - reportedAt >= reportEvery) {
                reportedAt = reader.bytesRead();
                progress(TransferStage::CheckingRows, reportedAt, fileBytes);
            }
        }
        if (record.isBlank()) {
            ++summary.blankLines;
            continue;
        }
        const QString reason = checkRow(map, record, row);
        if (!reason.isEmpty()) {
            if (summary.refused++ < ImportSummary::kListedRefusals) {
                summary.refusedRows.push_back({record.line(), reason});
            }
            continue;
        }
        const AlbumKey key = albumKey(row.keyText(FieldArtist), row.keyText(FieldTitle),
                                      row.keyText(FieldLabel), scratch);
        // Only the albums that were there before count: two rows of one file may well be
        // two copies of an album (the LP and the CD), and an export must come back whole.
        if (keys.contains(key)) {
            ++summary.duplicates;
            continue;
        }
        ++summary.accepted;
        if (insert) {
            store(*insert, row);
        }
    }
    summary.fileHash = reader.contentHash();
    progress(TransferStage::CheckingRows, fileBytes, fileBytes);
    if (options.expectedFileHash && *options.expectedFileHash != summary.fileHash) {
        throw TransferError(QStringLiteral("The file \"%1\" changed after it was checked; nothing "
                                           "was imported. Import it again to check it anew.")
                                .arg(csvPath));
    }
    if (progress.cancelled()) {
        summary.cancelled = true;
        return summary;
    }
    if (tx && summary.accepted > 0 && (summary.refused == 0 || options.storeWhenRefused)) {
        insert.reset();
        progress(TransferStage::Committing, 0, 0);
        tx->commit();
        summary.stored = true;
    }
    return summary;
}

} // namespace cw
