#include "store/catalogue_lock.h"

#include "store/db_error.h"
#include "store/file_handle.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/file.h>
#include <utility>

namespace cw {
namespace {

// The files this process holds: the descriptor is shared within the process, and flock on
// one open file is granted again to whoever holds it already.
struct Held {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};

Held& held() {
    static Held h;
    return h;
}

[[noreturn]] void refuseInUse(const QString& path) {
    // A Cratewise of this user's is asked first and answers what it is (see the program's
    // start-up); one that is still locked after that cannot be asked from here.
    throw DbError(ErrInUse,
                  QStringLiteral("The catalogue \"%1\" is in use by a Cratewise that cannot be "
                                 "asked from here: another user's window, import or export, or "
                                 "one on another computer sharing the folder. Close it there, or "
                                 "wait until it has finished, then try again.")
                      .arg(path));
}

} // namespace

CatalogueLock::CatalogueLock(const QString& path) {
    auto file = FileHandle::open(path);
    const std::pair id{file->device(), file->inode()};
    const std::lock_guard lock(held().mutex);
    if (held().files.count(id) != 0) {
        refuseInUse(path);
    }
    if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            refuseInUse(path);
        }
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot lock \"%1\": %2.").arg(path, systemErrorText(err)));
    }
    held().files.insert(id);
    file_ = std::move(file);
}

// The descriptor itself closes only after every SQLite connection to the file is gone (see
// FileHandle): closing it while SQLite holds its POSIX locks would drop those locks.
CatalogueLock::~CatalogueLock() {
    const std::lock_guard lock(held().mutex);
    ::flock(file_->fd(), LOCK_UN);
    held().files.erase({file_->device(), file_->inode()});
}

} // namespace cw
