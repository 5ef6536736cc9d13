#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace cw {

class Database;

// Reads, on a thread of its own, the pages the first record needs (the key index that the
// keyset is loaded from, and the first row), so that on a cold start they come from the
// operating system's cache by the time the catalogue is opened. It runs while the splash is
// up and reads only: a read-only connection of its own, never the catalogue's lock, nothing
// written or created beside the file. A file that is not a regular one, or that has a journal
// or write-ahead log beside it (a crash to recover), is left alone for the real open.
class CatalogueReadAhead {
public:
    // Starts reading `path` when it exists; does nothing otherwise.
    explicit CatalogueReadAhead(const QString& path);
    // Stops the reading (interrupting it if need be) and waits for the thread.
    ~CatalogueReadAhead();
    CatalogueReadAhead(const CatalogueReadAhead&) = delete;
    CatalogueReadAhead& operator=(const CatalogueReadAhead&) = delete;

    // Stops as the destructor does; the catalogue is then free for the real open.
    void finish();
    // Waits until the reading has ended by itself.
    void join();

    // Whether the whole key index was read (for tests and benchmarks).
    bool completed() const { return completed_.load(); }

private:
    void run(const QString& path, const struct stat& seen);

    std::mutex mutex_;
    Database* db_ = nullptr; // while the thread reads; guarded by mutex_
    bool stopping_ = false;  // guarded by mutex_
    std::atomic<bool> completed_{false};
    std::thread thread_;
};

} // namespace cw
