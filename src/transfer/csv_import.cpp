#include "csv_import.h"

#include "album_key.h"
#include "catalogue_names.h"
#include "csv_reader.h"
#include "row_batch.h"
#include "row_check.h"
#include "store/album_rows.h"
#include "store/sqlite_database.h"
#include "transfer_error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace cw {
namespace {

// Rows between looks at the cancel token; reports go out when the file has moved on by a
// share of its size, so a large file gets a few hundred of them.
constexpr std::int64_t kRowsPerLook = 256;
constexpr std::int64_t kReportsPerFile = 400;
// Batches checked ahead of the one being stored.
constexpr std::size_t kBatchesAhead = 8;

// The catalogue's albums into keys; false when cancelled on the way.
bool loadCatalogueKeys(Database& db, AlbumKeySet& keys, const TransferProgress& progress) {
    const std::int64_t albums = albumCount(db);
    keys.reserve(std::size_t(albums));
    progress(TransferStage::ReadingCatalogue, 0, albums);
    if (progress.cancelled()) {
        return false;
    }
    static constexpr Field kKeyFields[] = {Field::Artist, Field::Title, Field::Label};
    Statement scan = selectAlbums(db, kKeyFields, false);
    std::string scratch;
    std::int64_t done = 0;
    std::int64_t withoutKey = 0;
    const std::int64_t step = std::max<std::int64_t>(kRowsPerLook, albums / kReportsPerFile);
    while (scan.step()) {
        const QByteArrayView artist = scan.columnUtf8(0);
        const QByteArrayView title = scan.columnUtf8(1);
        const QByteArrayView label = scan.columnUtf8(2);
        if (artist.isEmpty() && title.isEmpty() && label.isEmpty()) {
            ++withoutKey; // keyed by every field below
        } else {
            keys.insert(albumKey(artist, title, label, scratch));
        }
        if (++done % step == 0) {
            if (progress.cancelled()) {
                scan.reset();
                return false;
            }
            progress(TransferStage::ReadingCatalogue, done, albums);
        }
    }
    scan.reset();
    if (withoutKey > 0) {
        // Few catalogues have such albums, and few of them: a second pass reads their fields.
        Statement whole =
            db.prepare("SELECT Artist, Title, Label, MediaType, MusicType, Value, YearRecorded, "
                       "DatePurchased, Notes FROM Alblums WHERE coalesce(Artist, '') = '' AND "
                       "coalesce(Title, '') = '' AND coalesce(Label, '') = ''");
        std::array<QByteArrayView, 9> fields;
        while (whole.step()) {
            for (int c = 0; c < 9; ++c) {
                fields[size_t(c)] = whole.columnUtf8(c);
            }
            keys.insert(wholeAlbumKey(fields, scratch));
        }
        whole.reset();
    }
    return true;
}

// The duplicate check's key of a checked row: its Artist, Title and Label, or every field
// when it has none of the three.
AlbumKey rowKey(const CheckedRow& row, std::string& scratch, QByteArray& year) {
    const QByteArrayView artist = row.keyText(Field::Artist);
    const QByteArrayView title = row.keyText(Field::Title);
    const QByteArrayView label = row.keyText(Field::Label);
    if (!artist.isEmpty() || !title.isEmpty() || !label.isEmpty()) {
        return albumKey(artist, title, label, scratch);
    }
    std::array<QByteArrayView, 9> fields;
    for (int f = fieldIndex(Field::Artist); f < kFieldCount; ++f) {
        fields[size_t(f) - 1] = row.keyText(Field(f));
    }
    if (row.year) {
        year = QByteArray::number(*row.year); // as SQLite gives an integer as text
        fields[size_t(fieldIndex(Field::YearRecorded)) - 1] = year;
    }
    return wholeAlbumKey(fields, scratch);
}

// The first value of record that is not UTF-8, as Windows-1252 would read it: "line 2:
// "Björk"".
QString windows1252Example(const CsvRecord& record) {
    for (int c = 0; c < record.fieldCount(); ++c) {
        if (!record.isUtf8(c)) {
            QStringDecoder decoder("windows-1252");
            QString text = decoder.decode(record.field(c));
            if (text.size() > 40) {
                text = text.left(40) + QChar(0x2026);
            }
            return QStringLiteral("line %1: \"%2\"").arg(record.line()).arg(text);
        }
    }
    return QString();
}

// Reading and checking the rows after the header: counts go into summary, accepted rows into
// batches handed to sink, which returns false to stop. Returns false when stopped.
template <typename Sink>
bool checkRows(CsvReader& reader, RowChecker& checker, const AlbumKeySet& keys,
               ImportSummary& summary, const std::atomic<bool>& stop,
               std::atomic<std::int64_t>& bytesRead, Sink&& sink) {
    CsvRecord record;
    CheckedRow row;
    QString reason;
    std::string scratch;
    QByteArray yearText;
    auto batch = std::make_unique<RowBatch>();
    std::int64_t rows = 0;
    while (reader.next(record)) {
        if (++rows % kRowsPerLook == 0) {
            bytesRead.store(reader.bytesRead(), std::memory_order_relaxed);
            if (stop.load(std::memory_order_relaxed)) {
                return false;
            }
        }
        summary.utf8Rows += record.hasUtf8BeyondAscii() && !record.hasTextNotUtf8() ? 1 : 0;
        const RowVerdict verdict = checker.check(record, row, reason);
        if (verdict == RowVerdict::Empty) {
            ++summary.emptyRows;
            continue;
        }
        if (verdict == RowVerdict::Refused) {
            if (row.notUtf8 && summary.notUtf8Rows++ == 0) {
                summary.notUtf8 = true;
                summary.notUtf8Example = windows1252Example(record);
            }
            if (summary.refused++ < ImportSummary::kListedRefusals) {
                summary.refusedRows.push_back({record.line(), reason});
            }
            continue;
        }
        // Only the albums that were there before count: two rows of one file may well be
        // two copies of an album (the LP and the CD), and an export must come back whole.
        const bool known = keys.contains(rowKey(row, scratch, yearText));
        if (verdict == RowVerdict::TooLong) {
            ++summary.longRows;
            summary.longValues += std::int64_t(row.longValues.size());
            if (summary.longRowsListed.size() < size_t(ImportSummary::kListedRefusals)) {
                summary.longRowsListed.push_back({record.line(), row.longValues});
            }
            if (!known) {
                ++summary.longRowsNew;
                summary.shortenedValues += std::int64_t(row.longValues.size());
            }
            if (!summary.shortened) {
                continue;
            }
        }
        if (known) {
            ++summary.duplicates;
            continue;
        }
        ++summary.accepted;
        batch->add(row);
        if (batch->full() && !sink(batch)) {
            return false;
        }
    }
    bytesRead.store(reader.bytesRead(), std::memory_order_relaxed);
    summary.fileHash = reader.contentHash();
    return batch->size() == 0 || sink(batch);
}

// Checked batches from the reading thread to the storing one, a few at a time.
class BatchQueue {
public:
    // Blocks while the queue is full; false once the consumer has stopped.
    bool push(std::unique_ptr<RowBatch>& batch) {
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [&] { return stopped_ || queue_.size() < kBatchesAhead; });
        if (stopped_) {
            return false;
        }
        queue_.push_back(std::move(batch));
        batch = spare_.empty() ? std::make_unique<RowBatch>() : takeSpare();
        batch->clear();
        ready_.notify_one();
        return true;
    }
    // Null when the producer is done and everything is taken.
    std::unique_ptr<RowBatch> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_ || !queue_.empty(); });
        if (queue_.empty()) {
            return nullptr;
        }
        auto batch = std::move(queue_.front());
        queue_.pop_front();
        spaceFree_.notify_one();
        return batch;
    }
    void giveBack(std::unique_ptr<RowBatch> batch) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(batch));
    }
    void finish() {
        std::lock_guard lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        spaceFree_.notify_all();
    }

private:
    std::unique_ptr<RowBatch> takeSpare() {
        auto b = std::move(spare_.back());
        spare_.pop_back();
        return b;
    }
    std::mutex mutex_;
    std::condition_variable ready_, spaceFree_;
    std::deque<std::unique_ptr<RowBatch>> queue_;
    std::vector<std::unique_ptr<RowBatch>> spare_;
    bool done_ = false;
    bool stopped_ = false;
};

} // namespace

QString utf8RowsWarning(std::int64_t rows) {
    return rows == 1 ? QStringLiteral("Careful: 1 other row is UTF-8 text, which would change "
                                      "when read as Windows-1252.")
                     : QStringLiteral("Careful: %1 other rows are UTF-8 text, which would change "
                                      "when read as Windows-1252.")
                           .arg(rows);
}

ImportSummary importCsvFile(Database& db, const QString& csvPath, const ImportOptions& options,
                            const TransferProgress& progress) {
    ImportSummary summary;
    summary.file = csvPath;
    // Read as a CSV, the catalogue or its log would only give a page of nonsense.
    if (catalogueFileNamed(db.path(), csvPath)) {
        throw TransferError(
            QStringLiteral("Cannot import \"%1\": it is the catalogue, or a file SQLite keeps "
                           "beside it, not a CSV file.")
                .arg(csvPath));
    }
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
    CsvReader reader(file, csvPath, options.encoding);
    CsvRecord header;
    if (!reader.next(header)) {
        throw TransferError(
            QStringLiteral("The file \"%1\" is empty: it has no header line.").arg(csvPath));
    }
    const ColumnMap map = mapColumns(header, csvPath);
    summary.layout = map.layout;
    summary.separator = reader.separator();
    summary.ignoredColumns = map.ignored;
    summary.encoding = reader.encoding();
    summary.shortened = options.shortenLong;
    summary.notUtf8 = header.hasTextNotUtf8();
    // Today once for the whole file: two-digit years and the date checks need it, and asking
    // the clock (and the time zone file) for every value made the import a third slower.
    RowChecker checker(map, QDate::currentDate());

    // Begun before the catalogue is read, so the keys and the new rows meet one state of it.
    std::optional<Transaction> tx;
    if (options.store) {
        tx.emplace(db);
    }
    AlbumKeySet keys;
    if (!loadCatalogueKeys(db, keys, progress)) {
        summary.cancelled = true;
        return summary;
    }
    progress(TransferStage::CheckingRows, 0, fileBytes);

    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> bytesRead{0};
    std::int64_t reportedAt = 0;
    const std::int64_t reportEvery = std::max<std::int64_t>(1, fileBytes / kReportsPerFile);
    auto report = [&] {
        const std::int64_t at = bytesRead.load(std::memory_order_relaxed);
        if (at - reportedAt >= reportEvery) {
            reportedAt = at;
            progress(TransferStage::CheckingRows, at, fileBytes);
        }
        return !progress.cancelled();
    };

    bool finished = false;
    if (!options.store) {
        // Checking only: everything on this thread, the accepted rows counted and let go.
        finished = checkRows(reader, checker, keys, summary, stop, bytesRead,
                             [&](std::unique_ptr<RowBatch>& batch) {
                                 batch->clear();
                                 return report();
                             });
    } else {
        // The file is read and checked on a thread of its own while this one stores what has
        // been checked: the connection stays on this thread.
        BatchQueue queue;
        std::exception_ptr readFailure;
        std::thread reading([&] {
            try {
                finished =
                    checkRows(reader, checker, keys, summary, stop, bytesRead,
                              [&](std::unique_ptr<RowBatch>& batch) { return queue.push(batch); });
            } catch (...) {
                readFailure = std::current_exception();
            }
            queue.finish();
        });
        auto halt = [&] {
            stop = true;
            queue.stop();
            reading.join();
        };
        try {
            BatchInserter inserter(db);
            while (auto batch = queue.pop()) {
                inserter.insert(*batch);
                queue.giveBack(std::move(batch));
                if (!report()) {
                    break;
                }
            }
        } catch (...) {
            halt();
            throw;
        }
        halt();
        if (readFailure) {
            std::rethrow_exception(readFailure);
        }
    }
    if (!finished || progress.cancelled()) {
        summary.cancelled = true;
        return summary;
    }
    progress(TransferStage::CheckingRows, fileBytes, fileBytes);
    if (options.expectedFileHash && *options.expectedFileHash != summary.fileHash) {
        throw TransferError(QStringLiteral("The file \"%1\" changed after it was checked; nothing "
                                           "was imported. Import it again to check it anew.")
                                .arg(csvPath));
    }
    if (tx && summary.accepted > 0 && (summary.refusedInAll() == 0 || options.storeWhenRefused)) {
        progress(TransferStage::Committing, 0, 0);
        tx->commit();
        summary.stored = true;
    }
    return summary;
}

} // namespace cw
