#include "store/catalogue_lock.h"

#include "store/db_error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace cw {

CatalogueLock::CatalogueLock(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        const int err = errno;
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot open \"%1\": %2.").arg(path, systemErrorText(err)));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) {
            throw DbError(ErrInUse,
                          QStringLiteral("The catalogue \"%1\" is in use by another Cratewise "
                                         "window. Close that window, or open another folder.")
                              .arg(path));
        }
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot lock \"%1\": %2.").arg(path, systemErrorText(err)));
    }
}

// Closed only after every SQLite connection of the binding is gone: closing another
// descriptor of the file while SQLite holds its POSIX locks would drop those locks.
CatalogueLock::~CatalogueLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

} // namespace cw
