/*
 * Writes albums as CSV, either the whole catalogue in one scan or a list of keys looked up one by
 * one. Both ways first refuse an unsuitable target, then gather records in a byte buffer that goes
 * to a ReplacingFile when it reaches kFlushBytes, and commit that file last. Leaving before the
 * commit, by a cancel or an exception, gives up the new file. The header and both selects use
 * kExportFields, so column c of a row stands under caption c.
 */
#include "csv_export.h"

#include "catalogue_names.h"
#include "csv_columns.h"
#include "csv_writer.h"
#include "replacing_file.h"
#include "store/album_rows.h"
#include "store/field_text.h"
#include "store/sqlite_database.h"

#include <QFileInfo>

namespace cw {
namespace {

// A threshold, not a limit: the record that crosses it is finished before the buffer is written.
constexpr qsizetype kFlushBytes = 1 << 20;
constexpr std::int64_t kRowsPerLook = 1024;

[[noreturn]] void cannotWrite(const QString& path, const QString& why) {
    ReplacingFile::fail(path, why);
}

// The catalogue or a file SQLite keeps beside it, under whatever name: writing there would
// destroy it.
void refuseCatalogueTarget(const Database& db, const QString& csvPath) {
    if (const auto suffix = catalogueFileNamed(db.path(), csvPath)) {
        cannotWrite(csvPath, suffix->isEmpty()
                                 ? QStringLiteral("it is the catalogue itself")
                                 : QStringLiteral("it is the catalogue's \"%1\" file, which "
                                                  "SQLite keeps beside it")
                                       .arg(*suffix));
    }
}

// A target that is not a file, or is the catalogue under any name, is refused before
// anything is written.
void refuseTarget(const Database& db, const QString& csvPath) {
    const QFileInfo target(csvPath);
    if (target.exists() && !target.isFile()) {
        cannotWrite(csvPath, QStringLiteral("it is not a file"));
    }
    refuseCatalogueTarget(db, csvPath);
}

void appendHeader(QByteArray& buffer) {
    bool first = true;
    for (const Field f : kExportFields) {
        appendCsvField(buffer, fieldCaption(f).toUtf8(), first);
        first = false;
    }
    endCsvRecord(buffer);
}

// The current row of a statement over kExportFields, as one CSV record.
void appendAlbum(QByteArray& buffer, const Statement& row, bool forSpreadsheet) {
    const int columns = int(std::size(kExportFields));
    for (int c = 0; c < columns; ++c) {
        // NULL and the empty text take different calls so that the file can keep them apart; in
        // our layout "" is an empty text.
        if (row.isNull(c)) {
            appendCsvNoValue(buffer, c == 0);
        } else {
            appendCsvField(buffer, row.columnUtf8(c), c == 0, forSpreadsheet);
        }
    }
    endCsvRecord(buffer);
}

} // namespace

ExportSummary exportCsvFile(Database& db, const QString& csvPath, const ExportOptions& options,
                            const TransferProgress& progress) {
    ExportSummary summary;
    summary.file = csvPath;
    refuseTarget(db, csvPath);
    ReplacingFile out(csvPath);
    QByteArray buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    auto flush = [&] {
        out.write(buffer);
        buffer.clear();
    };
    appendHeader(buffer);

    // The largest key stands in for the total while the scan runs. Keys may have gaps, so the last
    // report gives the number of albums written as both figures.
    const std::int64_t lastKey = largestAlbumKey(db);
    Statement rows = selectAlbums(db, kExportFields, true);
    while (rows.step()) {
        appendAlbum(buffer, rows, options.forSpreadsheet);
        if (buffer.size() >= kFlushBytes) {
            flush();
        }
        // With 3000 albums this looks after the 1024th and the 2048th; a cancel asked for later
        // than that no longer stops the export.
        if (++summary.albums % kRowsPerLook == 0) {
            if (progress.cancelled()) {
                rows.reset();
                summary.cancelled = true; // the private file goes with out
                return summary;
            }
            progress(TransferStage::Exporting, summary.albums, lastKey);
        }
    }
    rows.reset();
    // The rest that never reached the threshold, for a small catalogue the whole file, must be out
    // before the commit.
    flush();
    out.commit();
    progress(TransferStage::Exporting, summary.albums, summary.albums);
    return summary;
}

ExportSummary exportCsvKeys(Database& db, const QString& csvPath, std::int64_t count,
                            const std::function<std::int64_t(std::int64_t)>& keyAt,
                            const TransferProgress& progress) {
    ExportSummary summary;
    summary.file = csvPath;
    refuseTarget(db, csvPath);
    ReplacingFile out(csvPath);
    QByteArray buffer;
    appendHeader(buffer);
    // One committed state for the whole list.
    db.beginRead();
    // Ends the read on every way out, exceptions included. Declared before the statement, it is
    // destroyed after it, so the statement is gone when the read ends.
    struct EndRead {
        Database& db;
        ~EndRead() { db.endRead(); }
    } endRead{db};
    Statement row = selectAlbumByKey(db, kExportFields);
    for (std::int64_t i = 0; i < count; ++i) {
        // One statement serves all keys, and SQLite refuses to bind to a statement that was
        // stepped and not reset.
        ResetOnExit use(row);
        row.bind(1, keyAt(i));
        if (row.step()) {
            appendAlbum(buffer, row, false);
            ++summary.albums;
        }
        if (buffer.size() >= kFlushBytes) {
            out.write(buffer);
            buffer.clear();
        }
        // Progress counts the keys looked up, not the albums written, so it reaches count even
        // when some keys are gone.
        if ((i + 1) % kRowsPerLook == 0) {
            if (progress.cancelled()) {
                summary.cancelled = true;
                return summary;
            }
            progress(TransferStage::Exporting, i + 1, count);
        }
    }
    // With a count of 0 the buffer still holds the header, and the file is written with no
    // records.
    out.write(buffer);
    out.commit();
    progress(TransferStage::Exporting, count, count);
    return summary;
}

} // namespace cw
