/*
 * Reads the album list on a thread that the constructor starts, while callers fetch partial
 * results. run() opens its own database connection and takes one of two paths: matches in key
 * order fill numbered ranges, while a sort column yields first the top keys and then the whole
 * order through a spill array. The mutex guards the ranges, the top keys, the ready count and the
 * error text.
 */
#include "browse/album_list_job.h"

#include "store/catalogue_file.h"
#include "store/general_collation.h"
#include "store/keyset_loader.h"
#include "store/sqlite_database.h"

#include <exception>

namespace cw {
namespace {

// Keys handed from the spill array's writer to the window at a time.
constexpr std::int64_t kPublishEvery = SpillArray::kChunk;

} // namespace

AlbumListJob::AlbumListJob(QString cataloguePath, Keyset keys, ListQuery query, SideReading reading,
                           int topCount, std::optional<std::uint64_t> sameAs)
    : path_(std::move(cataloguePath)), keys_(std::move(keys)), query_(std::move(query)),
      reading_(reading), topCount_(topCount), sameAs_(sameAs), thread_([this] { run(); }) {}

AlbumListJob::~AlbumListJob() {
    // The thread works on this object's members, so it must end before they are destroyed;
    // cancelling first shortens the wait.
    cancel();
    thread_.join();
}

QString AlbumListJob::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

void AlbumListJob::run() noexcept {
    try {
        Database db = openCatalogueForReading(path_);
        registerGeneralCollation(db);
        registerKeyCollector(db);
        if (query_.inKeyOrder()) {
            runMatches(db);
        } else {
            runOrder(db);
        }
    } catch (const std::exception& e) {
        // An exception after a cancel is not reported as an error.
        if (!cancel_.cancelled()) {
            const std::lock_guard lock(mutex_);
            error_ = QString::fromUtf8(e.what());
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        error_ = QStringLiteral("The albums cannot be read.");
    }
    // Set on every path, after a failure or a cancel too, and only once error_ is in place.
    finished_ = true;
}

void AlbumListJob::runMatches(Database& db) {
    readListMatches(
        db, keys_, query_.filter, reading_, cancel_,
        [this](std::size_t count) {
            const std::lock_guard lock(mutex_);
            ranges_.resize(count);
            // Tells a plan with no ranges from one not made yet, since ranges_ is empty in both
            // cases.
            planned_ = true;
        },
        [this](std::size_t index, Keyset&& matches) {
            const std::lock_guard lock(mutex_);
            ranges_[index] = std::move(matches);
        },
        found_);
}

void AlbumListJob::runOrder(Database& db) {
    const Field column = *query_.sortColumn;
    if (sameAs_) {
        // An edit that moved no album in the order (its Notes, or a value of another column)
        // costs one plain pass, not a sort of the whole catalogue.
        const std::optional<std::uint64_t> now =
            readListOrderContent(db, keys_, query_.filter, column, reading_, cancel_);
        if (!now) {
            return; // cancelled
        }
        if (*now == *sameAs_) {
            content_ = *now;
            sameOrder_ = true;
            return;
        }
    }
    std::vector<std::int64_t> top = readListTop(db, keys_, query_.filter, column, query_.descending,
                                                topCount_, reading_, cancel_);
    {
        const std::lock_guard lock(mutex_);
        top_ = std::move(top);
    }
    topReady_ = true;
    std::int64_t count = 0;
    const std::uint64_t content =
        readListOrder(db, keys_, query_.filter, column, query_.descending, reading_, cancel_,
                      [&](std::int64_t key) {
                          order_.append(key);
                          if (++count % kPublishEvery == 0) {
                              // Flushed before orderReady_ grows, so the count never covers keys
                              // still waiting to be written.
                              order_.flush();
                              const std::lock_guard lock(mutex_);
                              orderReady_ = count;
                              found_ = count; // the count grows as the order does
                          }
                      });
    // A cancelled read leaves orderComplete_ unset, so its partial order does not pass for a whole
    // one.
    if (cancel_.cancelled()) {
        return;
    }
    // Publishes the keys after the last full chunk: with two chunks and 5 keys, these 5.
    order_.flush();
    {
        const std::lock_guard lock(mutex_);
        orderReady_ = count;
    }
    found_ = count;
    content_ = content;
    orderComplete_ = true;
}

bool AlbumListJob::takeRanges(std::vector<Keyset>& into) {
    const std::lock_guard lock(mutex_);
    // Hands ranges over in index order and stops at the first gap: with 0, 1 and 3 filled it gives
    // 0 and 1, returns false, and resumes at 2 next time. True means that every planned range has
    // been taken.
    while (taken_ < ranges_.size() && ranges_[taken_]) {
        into.push_back(std::move(*ranges_[taken_]));
        ranges_[taken_].reset();
        ++taken_;
    }
    return planned_ && taken_ == ranges_.size();
}

std::vector<std::int64_t> AlbumListJob::top() const {
    const std::lock_guard lock(mutex_);
    return top_;
}

std::int64_t AlbumListJob::orderReady() const {
    const std::lock_guard lock(mutex_);
    return orderReady_;
}

// Keep first + count within orderReady(): only keys below it are known to be flushed.
void AlbumListJob::readOrder(std::int64_t first, std::int64_t count, std::int64_t* out) const {
    order_.read(first, count, out);
}

} // namespace cw
