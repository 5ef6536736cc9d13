/*
 * Classifies what a path leads to and turns an acceptable path into a shared read-only descriptor.
 * FileHandle::open first runs examinePath, which opens nothing, and throws for whatever is not a
 * regular file. Then, under the registry's mutex, it looks the file up by device and inode, and
 * opens it when no live handle is found. The destructor takes the same mutex to remove the entry
 * and close the descriptor.
 */
#include "store/file_handle.h"

#include "store/db_error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace cw {
namespace {

// Keyed by device and inode rather than by path, so a link and its target, or two hard links, find
// the same handle. The weak pointers leave ownership with the callers: the registry by itself
// keeps no file open.
struct Registry {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<const FileHandle>> open;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Expects a mode that is not a symbolic link's, as examinePath ensures; what none of the tests
// match is reported as a socket.
PathKind::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return PathKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return PathKind::Folder;
    }
    if (S_ISFIFO(mode)) {
        return PathKind::Pipe;
    }
    if (S_ISCHR(mode)) {
        return PathKind::CharDevice;
    }
    if (S_ISBLK(mode)) {
        return PathKind::BlockDevice;
    }
    return PathKind::Socket;
}

// Both texts go into one arg call, which fills the places in a single pass, so a "%2" inside the
// path stays as it is.
[[noreturn]] void refuseKind(const QString& path, const PathKind& kind) {
    throw DbError(ErrNotAFile, QStringLiteral("\"%1\" cannot be used as the catalogue: it is %2.")
                                   .arg(path, describePathKind(kind)));
}

} // namespace

PathKind examinePath(const QByteArray& native) {
    PathKind out;
    struct stat st {};
    // lstat reports on a link itself, which lets a dangling link be told from a missing name; stat
    // would give ENOENT for both.
    if (::lstat(native.constData(), &st) != 0) {
        out.error = errno;
        out.kind = out.error == ENOENT ? PathKind::Missing : PathKind::Unreachable;
        return out;
    }
    if (!S_ISLNK(st.st_mode)) {
        out.kind = kindOf(st.st_mode);
        return out;
    }
    if (::stat(native.constData(), &st) == 0) {
        out.kind = kindOf(st.st_mode);
        return out;
    }
    out.error = errno;
    if (out.error == ELOOP) {
        out.kind = PathKind::LinkLoop;
        return out;
    }
    // Behind a link, ENOTDIR counts as dangling too: a part of the target's path is a file where a
    // folder was needed. Other errors, such as a folder that may not be searched, say nothing
    // about whether the target exists.
    if (out.error != ENOENT && out.error != ENOTDIR) {
        out.kind = PathKind::Unreachable;
        return out;
    }
    out.kind = PathKind::DanglingLink;
    QByteArray target(4096, '\0');
    // readlink adds no terminating zero, so its count sets the length. A failure leaves the target
    // empty, and a target beyond 4096 bytes is cut.
    const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
    target.truncate(n > 0 ? qsizetype(n) : 0);
    out.linkTarget = target;
    return out;
}

QString describePathKind(const PathKind& kind) {
    switch (kind.kind) {
    case PathKind::Missing:
        return QStringLiteral("missing");
    case PathKind::Regular:
        return QStringLiteral("a file");
    case PathKind::Folder:
        return QStringLiteral("a folder, not a file");
    case PathKind::Pipe:
        return QStringLiteral("a named pipe (FIFO), not a file");
    case PathKind::CharDevice:
        return QStringLiteral("a character device, not a file");
    case PathKind::BlockDevice:
        return QStringLiteral("a block device, not a file");
    case PathKind::Socket:
        return QStringLiteral("a socket, not a file");
    case PathKind::DanglingLink:
        return QStringLiteral("a link to \"%1\", which does not exist")
            .arg(QFile::decodeName(kind.linkTarget));
    case PathKind::LinkLoop:
        return QStringLiteral("a link that leads round in a circle");
    case PathKind::Unreachable:
        return QStringLiteral("out of reach (%1)").arg(systemErrorText(kind.error));
    }
    return {};
}

void refuseUnlessRegularOrMissing(const QString& path) {
    const PathKind kind = examinePath(QFile::encodeName(path));
    if (kind.kind != PathKind::Regular && kind.kind != PathKind::Missing) {
        refuseKind(path, kind);
    }
}

std::shared_ptr<const FileHandle> FileHandle::open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const PathKind kind = examinePath(native);
    if (kind.kind == PathKind::Missing) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot open \"%1\": %2.").arg(path, systemErrorText(ENOENT)));
    }
    if (kind.kind != PathKind::Regular) {
        refuseKind(path, kind);
    }
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    struct stat st {};
    // The lookup comes before the open because a spare second descriptor could not be closed again
    // without dropping the process's locks on the file. If stat fails, the open below reports the
    // reason.
    if (::stat(native.constData(), &st) == 0) {
        const auto found = r.open.find({st.st_dev, st.st_ino});
        if (found != r.open.end()) {
            // lock gives null once the last user has let go, even if the destructor has not yet
            // removed the entry; a new descriptor is then opened and takes over the entry.
            if (auto shared = found->second.lock()) {
                return shared;
            }
        }
    }
    // Not blocking: should a pipe have taken the file's place since it was examined, the
    // open returns at once and the check below refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int err = errno;
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Cannot open \"%1\": %2.").arg(path, systemErrorText(err)));
    }
    // Asks the descriptor, not the name, so the check holds for the very file that will be read.
    // It also refills st with the device and inode the handle is registered under.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuseKind(path, examinePath(native));
    }
    std::shared_ptr<const FileHandle> handle(new FileHandle(fd, st.st_dev, st.st_ino));
    r.open[{st.st_dev, st.st_ino}] = handle;
    return handle;
}

FileHandle::~FileHandle() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    const auto found = r.open.find({device_, inode_});
    // The entry may already belong to a newer handle for the same file, registered before this
    // destructor got the mutex; that one is not expired and must stay.
    if (found != r.open.end() && found->second.expired()) {
        r.open.erase(found);
    }
    ::close(fd_);
}

bool FileHandle::status(struct stat& out) const {
    return ::fstat(fd_, &out) == 0;
}

QByteArray FileHandle::read(qint64 offset, qint64 bytes) const {
    QByteArray out(bytes, '\0');
    qint64 done = 0;
    while (done < bytes) {
        // pread takes its own offset and leaves the descriptor's position alone, so users of one
        // handle do not disturb each other. A short read goes round again for the rest. Asking for
        // 100 bytes at 4000 in a file of 4050 returns 50.
        const ssize_t n =
            ::pread(fd_, out.data() + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    out.truncate(done);
    return out;
}

} // namespace cw
