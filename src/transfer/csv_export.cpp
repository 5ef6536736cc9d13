#include "csv_export.h"

#include "csv_columns.h"
#include "csv_writer.h"
#include "replacing_file.h"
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

// The catalogue itself, or a file SQLite keeps beside it: writing there would destroy it.
bool isCatalogueFile(const Database& db, const QFileInfo& target) {
    const QString catalogue = QFileInfo(db.path()).canonicalFilePath();
    const QString path = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    if (catalogue.isEmpty()) {
        return false;
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (path == catalogue + QLatin1String(suffix)) {
            return true;
        }
    }
    return false;
}

QByteArray selectSql() {
    QByteArray columns;
    for (const Field f : kExportFields) {
        columns += (columns.isEmpty() ? "" : ", ") + QByteArray(fieldDef(f).name);
    }
    return "SELECT " + columns + " FROM Alblums ORDER BY Alblum_ID";
}

} // namespace

ExportSummary exportCsvFile(Database& db, const QString& csvPath,
                            const TransferProgress& progress) {
    ExportSummary summary;
    summary.file = csvPath;
    const QFileInfo target(csvPath);
    if (target.exists() && !target.isFile()) {
        cannotWrite(csvPath, QStringLiteral("it is not a file"));
    }
    if (isCatalogueFile(db, target)) {
        cannotWrite(csvPath, QStringLiteral("it is the catalogue itself"));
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

    const std::int64_t lastKey = db.queryInt("SELECT max(Alblum_ID) FROM Alblums");
    Statement rows = db.prepare(selectSql().constData());
    const int columns = int(std::size(kExportFields));
    while (rows.step()) {
        for (int c = 0; c < columns; ++c) {
            if (rows.isNull(c)) {
                appendCsvNoValue(buffer, c == 0);
            } else {
                appendCsvField(buffer, rows.columnUtf8(c), c == 0);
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

ExportSummary exportCsvKeys(Database& db, const QString& csvPath, std::int64_t count,
                            const std::function<std::int64_t(std::int64_t)>& keyAt,
                            const TransferProgress& progress) {
    ExportSummary summary;
    summary.file = csvPath;
    const QFileInfo target(csvPath);
    if (target.exists() && !target.isFile()) {
        cannotWrite(csvPath, QStringLiteral("it is not a file"));
    }
    if (isCatalogueFile(db, target)) {
        cannotWrite(csvPath, QStringLiteral("it is the catalogue itself"));
    }
    ReplacingFile out(csvPath);
    QByteArray buffer;
    bool first = true;
    for (const Field f : kExportFields) {
        appendCsvField(buffer, fieldCaption(f).toUtf8(), first);
        first = false;
    }
    endCsvRecord(buffer);
    QByteArray sql = selectSql();
    sql.replace("ORDER BY Alblum_ID", "WHERE Alblum_ID = ?1");
    // One committed state for the whole list.
    db.beginRead();
    struct EndRead {
        Database& db;
        ~EndRead() { db.endRead(); }
    } endRead{db};
    Statement row = db.prepare(sql.constData());
    const int columns = int(std::size(kExportFields));
    for (std::int64_t i = 0; i < count; ++i) {
        ResetOnExit use(row);
        row.bind(1, keyAt(i));
        if (row.step()) {
            for (int c = 0; c < columns; ++c) {
                if (row.isNull(c)) {
                    appendCsvNoValue(buffer, c == 0);
                } else {
                    appendCsvField(buffer, row.columnUtf8(c), c == 0);
                }
            }
            endCsvRecord(buffer);
            ++summary.albums;
        }
        if (buffer.size() >= kFlushBytes) {
            out.write(buffer);
            buffer.clear();
        }
        if ((i + 1) % kRowsPerLook == 0) {
            if (progress.cancelled()) {
                summary.cancelled = true;
                return summary;
            }
            progress(TransferStage::Exporting, i + 1, count);
        }
    }
    out.write(buffer);
    out.commit();
    progress(TransferStage::Exporting, count, count);
    return summary;
}

} // namespace cw
