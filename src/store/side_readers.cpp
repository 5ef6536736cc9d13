#include "store/side_readers.h"

#include "store/catalogue_session.h"
#include "store/general_collation.h"
#include "store/keyset_loader.h"
#include "store/process_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace cw {
namespace {

constexpr unsigned kMinReaders = 4;
constexpr unsigned kMaxReaders = 16;
constexpr std::int64_t kRecordsPerReader = 1'000'000;
constexpr int kSideCacheKib = 32;
// A try fails while a writer commits; writers commit in well under a millisecond, so a few
// tries nearly always do. After this long the catalogue's own connection reads alone.
constexpr std::chrono::milliseconds kMaxPinning{1000};
constexpr std::chrono::microseconds kBusyPause{250};

std::unique_ptr<Database> openReader(const QString& file, Database::Mode mode) {
    try {
        auto conn = std::make_unique<Database>(Database::open(file, mode));
        // A side reader scans its range once: a page cache or lookaside would only hold memory.
        conn->keepScanMemorySmall(kSideCacheKib);
        registerGeneralCollation(*conn);
        registerKeyCollector(*conn);
        // Its waits are the caller's: a lock it cannot have at once is tried again later. It
        // first reads the file (and its schema) once its transaction is pinned.
        conn->setBusyTimeout(0);
        return conn;
    } catch (const DbError&) {
        return nullptr;
    }
}

} // namespace

unsigned SideReading::readersFor(std::int64_t records) const {
    if (records < minRecords) {
        return 1;
    }
    if (readers != 0) {
        return readers;
    }
    const auto byRecords =
        unsigned(std::min<std::int64_t>(records / kRecordsPerReader, kMaxReaders));
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    return std::min(std::max(byRecords, kMinReaders), processors);
}

SideReaders::SideReaders(Database& db, unsigned wanted) : db_(db) {
    if (db_.inTransaction()) {
        return;
    }
    const QString file = db_.fileName();
    // Side connections open the file by its name: only while that is still the file db has
    // open, and read as db reads it (a file read as it is, without locks, alike).
    if (wanted >= 2 && !file.isEmpty() && catalogueStillInPlace(db_.path())) {
        const auto mode = db_.isImmutable() ? Database::Mode::Immutable : Database::Mode::ReadOnly;
        sides_.reserve(wanted - 1);
        for (unsigned i = 1; i < wanted; ++i) {
            auto conn = openReader(file, mode);
            if (!conn) {
                break;
            }
            sides_.push_back(std::move(conn));
        }
    }
    // Each opened by name: before any of them reads a page, the name must still lead to the
    // file db holds, or they would read another file (and db's log into its pages).
    if (!sides_.empty() && catalogueStillInPlace(db_.path()) && pin()) {
        if (catalogueStillInPlace(db_.path())) {
            return;
        }
        // Replaced while the side connections opened: they may have another file.
        unpinSides();
        db_.endRead();
        ownRead_ = false;
    }
    sides_.clear();
    attempts_ = 0;
    // Alone, the catalogue's own connection still reads one state for the whole operation.
    db_.beginRead();
    ownRead_ = true;
}

SideReaders::~SideReaders() {
    unpinSides();
    if (ownRead_) {
        db_.endRead();
    }
    if (!sides_.empty()) {
        sides_.clear();
        returnFreedMemory();
    }
}

void SideReaders::unpinSides() noexcept {
    for (const auto& side : sides_) {
        if (side->inTransaction()) {
            side->endRead();
        }
    }
}

bool SideReaders::pin() {
    const int timeout = db_.busyTimeout();
    db_.setBusyTimeout(0);
    std::optional<bool> wal;
    const auto start = std::chrono::steady_clock::now();
    bool pinned = false;
    for (attempts_ = 1; !pinned; ++attempts_) {
        bool busy = false;
        try {
            if (!wal) {
                wal = db_.queryText("PRAGMA journal_mode")
                          .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
            }
            if (*wal) {
                // Readers never wait for writers here, so a commit can land at any moment:
                // the version read before the side connections began must still hold when
                // the catalogue's own transaction begins after them.
                const std::int64_t before = db_.dataVersion();
                for (const auto& side : sides_) {
                    side->beginRead();
                }
                pinned = db_.beginRead() == before;
            } else {
                // The shared lock taken here keeps every writer from committing until it is
                // let go, and the side connections share it (one process holds one lock),
                // so they cannot but read the same state, and a writer waiting for its
                // exclusive lock does not stop them.
                db_.beginRead();
                for (const auto& side : sides_) {
                    side->beginRead();
                }
                pinned = true;
            }
        } catch (const DbError& e) {
            if (!isBusy(e)) {
                break;
            }
            busy = true;
        }
        if (pinned) {
            ownRead_ = true;
            break;
        }
        unpinSides();
        db_.endRead();
        if (std::chrono::steady_clock::now() - start > kMaxPinning) {
            break;
        }
        if (busy) {
            // A writer is committing: let it finish, then be quick before its next commit.
            std::this_thread::sleep_for(kBusyPause);
        }
    }
    try {
        db_.setBusyTimeout(timeout);
    } catch (const DbError&) {
        // The connection keeps the shorter wait; its statements report a busy file sooner.
    }
    return pinned;
}

void SideReaders::run(const std::function<void(unsigned)>& task) const {
    std::vector<unsigned> unstarted;
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 1; i < size(); ++i) {
            try {
                workers.emplace_back(task, i);
            } catch (const std::system_error&) {
                unstarted.push_back(i);
            }
        }
        task(0);
        for (const unsigned i : unstarted) {
            task(i);
        }
    } // the workers are joined here
}

void SideReaders::runEach(std::size_t count,
                          const std::function<void(unsigned, std::size_t)>& task) const {
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(size());
    run([&](unsigned slot) {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                task(slot, i);
            }
        } catch (...) {
            failures[slot] = std::current_exception();
            next = count; // the others stop after their current index
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace cw
