#include "store/catalogue_read_ahead.h"

#include "store/db_error.h"
#include "store/sqlite_database.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

// A regular file (opened without following a link, and without blocking on a FIFO) that is
// an SQLite database in rollback-journal mode. A database in write-ahead-log mode is left
// alone: even a read-only connection would make its shared-memory file beside it.
bool isPlainRollbackDatabase(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    unsigned char header[100] = {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header) &&
                    std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 1 &&
                    header[19] == 1;
    ::close(fd);
    return ok;
}

bool hasRecoveryBeside(const QString& path) {
    return QFileInfo::exists(path + QStringLiteral("-journal")) ||
           QFileInfo::exists(path + QStringLiteral("-wal"));
}

} // namespace

CatalogueReadAhead::CatalogueReadAhead(const QString& path) {
    if (!isPlainRollbackDatabase(path) || hasRecoveryBeside(path)) {
        return;
    }
    thread_ = std::thread([this, path] { run(path); });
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

void CatalogueReadAhead::run(const QString& path) {
    try {
        Database db = Database::open(path, Database::Mode::ReadOnly);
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
