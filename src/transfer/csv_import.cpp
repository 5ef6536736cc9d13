#include "csv_import.h"

#include "album_key.h"
#include "csv_reader.h"
#include "row_batch.h"
#include "row_check.h"
#include "store/album_rows.h"
#include "store/sqlite_database.h"
#include "transfer_error.h"

#include <QFile>
#include <QFileInfo>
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

// Reading and checking the rows after the header: counts go into summary, accepted rows into
// batches handed to sink, which returns false to stop. Returns false when stopped.
template <typename Sink>
bool checkRows(CsvReader& reader, RowChecker& checker, const AlbumKeySet& keys,
               ImportSummary& summary, const std::atomic<bool>& stop,
               std::atomic<std::int64_t>& bytesRead, Sink&& sink) {
    CsvRecord record;
    CheckedRow row;
    std::string scratch;
    auto batch = std::make_unique<RowBatch>();
    std::int64_t rows = 0;
    while (reader.next(record)) {
        if (++rows % kRowsPerLook == 0) {
            bytesRead.store(reader.bytesRead(), std::memory_order_relaxed);
            if (stop.load(std::memory_order_relaxed)) {
                return false;
            }
        }
        if (record.isBlank()) {
            ++summary.blankLines;
            continue;
        }
        const QString reason = checker.check(record, row);
        if (!reason.isEmpty()) {
            if (summary.refused++ < ImportSummary::kListedRefusals) {
                summary.refusedRows.push_back({record.line(), reason});
            }
            continue;
        }
        // Only the albums that were there before count: two rows of one file may well be
        // two copies of an album (the LP and the CD), and an export must come back whole.
        if (keys.contains(albumKey(row.keyText(Field::Artist), row.keyText(Field::Title),
                                   row.keyText(Field::Label), scratch))) {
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
    CsvRecord header;
    if (!reader.next(header)) {
        throw TransferError(
            QStringLiteral("The file \"%1\" is empty: it has no header line.").arg(csvPath));
    }
    const ColumnMap map = mapColumns(header, csvPath);
    summary.layout = map.layout;
    summary.separator = reader.separator();
    summary.ignoredColumns = map.ignored;
    RowChecker checker(map);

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
    if (tx && summary.accepted > 0 && (summary.refused == 0 || options.storeWhenRefused)) {
        progress(TransferStage::Committing, 0, 0);
        tx->commit();
        summary.stored = true;
    }
    return summary;
}

} // namespace cw
