#include "store/catalogue_read_ahead.h"

#include "store/db_error.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// A regular file (opened without following a link, and without blocking on a FIFO) that is
// an SQLite database in rollback-journal mode. A database in write-ahead-log mode is left
// alone: even a read-only connection would make its shared-memory file beside it.
bool isPlainRollbackDatabase(const QString& path, struct stat& st) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char header[100] = {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
                    std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 1 &&
                    header[19] == 1;
    ::close(fd);
    return ok;
}

// Anything under the names, a link or a pipe included (looked at, never opened).
bool hasRecoveryBeside(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::lstat((native + "-journal").constData(), &st) == 0 ||
           ::lstat((native + "-wal").constData(), &st) == 0;
}

// The name still leads to the file looked at (so the connection opened by it has that file).
bool stillTheFile(const QString& path, const struct stat& seen) {
    struct stat now {};
    return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == seen.st_dev &&
           now.st_ino == seen.st_ino;
}

} // namespace

CatalogueReadAhead::CatalogueReadAhead(const QString& path) {
    struct stat seen {};
    if (!isPlainRollbackDatabase(path, seen) || hasRecoveryBeside(path)) {
        return;
    }
    thread_ = std::thread([this, path, seen] { run(path, seen); });
}

CatalogueReadAhead::~CatalogueReadAhead() {
    finish();
}

void CatalogueReadAhead::finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (db_) {
            db_->interrupt();
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CatalogueReadAhead::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CatalogueReadAhead::run(const QString& path, const struct stat& seen) {
    try {
        Database db = Database::open(path, Database::Mode::ReadOnly);
        // Opened by name: read nothing unless that is still the file looked at, with nothing
        // beside it.
        if (!stillTheFile(path, seen) || hasRecoveryBeside(path)) {
            return;
        }
        // No waiting on a writer, and little memory: what is wanted is the system's cache.
        db.setBusyTimeout(0);
        db.exec("PRAGMA cache_size = -256");
        // Made after the connection, so it goes first: finish() never interrupts a closed one.
        struct Unpublish {
            CatalogueReadAhead& self;
            ~Unpublish() {
                std::lock_guard lock(self.mutex_);
                self.db_ = nullptr;
            }
        } unpublish{*this};
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            db_ = &db;
        }
        // Every page of the key index, in key order, as the keyset load reads it; then the
        // path down the table to the first record.
        db.queryInt("SELECT count(*) FROM Alblums INDEXED BY Alblum_ID");
        db.queryInt("SELECT length(Notes) IS NULL FROM Alblums WHERE Alblum_ID = "
                    "(SELECT min(Alblum_ID) FROM Alblums)");
        completed_ = true;
    } catch (const DbError&) {
        // Interrupted, busy, not a catalogue: the real open will say what is wrong.
    }
}

} // namespace cw
