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

constexpr qsizetype kFlushBytes = 1 << 20;
constexpr std::int64_t kRowsPerLook = 1024;

[[noreturn]] void cannotWrite(const QString& path, const QString& why) {
    ReplacingFile::fail(path, why);
}

} // namespace

ExportSummary exportCsvFile(Database& db, const QString& csvPath, const ExportOptions& options,
                            const TransferProgress& progress) {
    ExportSummary summary;
    summary.file = csvPath;
    const QFileInfo target(csvPath);
    if (target.exists() && !target.isFile()) {
        cannotWrite(csvPath, QStringLiteral("it is not a file"));
    }
    if (const auto suffix = catalogueFileNamed(db.path(), csvPath)) {
        cannotWrite(csvPath, suffix->isEmpty()
                                 ? QStringLiteral("it is the catalogue itself")
                                 : QStringLiteral("it is the catalogue's \"%1\" file, which "
                                                  "SQLite keeps beside it")
                                       .arg(*suffix));
    }
    ReplacingFile out(csvPath);
    QByteArray buffer;
    buffer.reserve(kFlushBytes + 64 * 1024);
    auto flush = [&] {
        out.write(buffer);
        buffer.clear();
    };
    bool first = true;
    for (const Field f : kExportFields) {
        appendCsvField(buffer, fieldCaption(f).toUtf8(), first);
        first = false;
    }
    endCsvRecord(buffer);

    const std::int64_t lastKey = largestAlbumKey(db);
    Statement rows = selectAlbums(db, kExportFields, true);
    const int columns = int(std::size(kExportFields));
    while (rows.step()) {
        for (int c = 0; c < columns; ++c) {
            if (rows.isNull(c)) {
                appendCsvNoValue(buffer, c == 0);
            } else {
                appendCsvField(buffer, rows.columnUtf8(c), c == 0, options.forSpreadsheet);
            }
        }
        endCsvRecord(buffer);
        if (buffer.size() >= kFlushBytes) {
            flush();
        }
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
    flush();
    out.commit();
    progress(TransferStage::Exporting, summary.albums, summary.albums);
    return summary;
}

} // namespace cw
