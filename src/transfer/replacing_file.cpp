#include "replacing_file.h"

#include "store/db_error.h"
#include "transfer_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

constexpr int kHexDigits = 8;

QByteArray fileNameOf(const QByteArray& native) {
    return native.mid(native.lastIndexOf('/') + 1);
}

QByteArray partName(const QByteArray& folder, const QByteArray& name) {
    return folder + "/." + name + "." +
           QByteArray::number(QRandomGenerator::global()->generate(), 16)
               .rightJustified(kHexDigits, '0') +
           ".part";
}

// ".<name>.<8 hex digits>.part": the private name of an export to name.
bool isPartOf(const QByteArray& entry, const QByteArray& name) {
    const QByteArray head = "." + name + ".";
    if (entry.size() != head.size() + kHexDigits + 5 || !entry.startsWith(head) ||
        !entry.endsWith(".part")) {
        return false;
    }
    for (qsizetype i = head.size(); i < head.size() + kHexDigits; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(entry[i]))) {
            return false;
        }
    }
    return true;
}

// Removes the private files of exports to name that no export holds any more: a running
// export keeps its file locked, and a killed one's lock went with it.
void removeStaleParts(const QByteArray& folder, const QByteArray& name) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (!isPartOf(entryName, name)) {
            continue;
        }
        const QByteArray path = folder + "/" + entryName;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

void syncFolder(const QByteArray& folder) {
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

void ReplacingFile::fail(const QString& target, const QString& why) {
    throw TransferError(
        QStringLiteral("Cannot write \"%1\": %2. Nothing was exported.").arg(target, why));
}

void ReplacingFile::failWith(int err) {
    discard();
    fail(target_, systemErrorText(err));
}

ReplacingFile::ReplacingFile(QString target) : target_(std::move(target)) {
    const QFileInfo info(target_);
    path_ = QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath()
                                                                : info.absoluteFilePath());
    folder_ = QFile::encodeName(QFileInfo(QFile::decodeName(path_)).absolutePath());
    // The mode a new file of the user's gets; an existing file keeps its own. A file the user
    // may not write is not replaced, even in a folder the user may write.
    unsigned mode = 0666;
    struct stat st {};
    if (::stat(path_.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
        if (::faccessat(AT_FDCWD, path_.constData(), W_OK, AT_EACCESS) != 0) {
            failWith(errno);
        }
    }
    removeStaleParts(folder_, fileNameOf(path_));
    openUnnamed(mode);
    if (fd_ < 0) {
        openNamed(mode);
    }
    if (mode != 0666) {
        ::fchmod(fd_, mode);
    }
}

void ReplacingFile::openUnnamed(unsigned mode) {
#ifdef O_TMPFILE
    // Its name comes through /proc when it is linked; without /proc it is named from the start.
    if (::access("/proc/self/fd", X_OK) != 0) {
        return;
    }
    fd_ = ::open(folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Locked like a named one, so the name it gets before the rename is not taken for stale.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
#else
    (void)mode;
#endif
}

void ReplacingFile::openNamed(unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = partName(folder_, fileNameOf(path_));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            failWith(errno);
        }
        if (::flock(fd, LOCK_EX) != 0) {
            const int err = errno;
            ::unlink(name.constData());
            ::close(fd);
            failWith(err);
        }
        // Locked, then looked that another export did not take it for stale meanwhile.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            fd_ = fd;
            part_ = name;
            return;
        }
        ::close(fd);
    }
    failWith(EEXIST);
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() noexcept {
    if (fd_ >= 0) {
        if (!part_.isEmpty()) {
            ::unlink(part_.constData());
            part_.clear();
        }
        ::close(fd_);
        fd_ = -1;
    }
}

void ReplacingFile::write(QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failWith(n < 0 ? errno : ENOSPC);
        }
        p += n;
        left -= n;
    }
}

void ReplacingFile::linkUnnamed() {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = partName(folder_, fileNameOf(path_));
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            part_ = name;
            return;
        }
        if (errno != EEXIST) {
            failWith(errno);
        }
    }
    failWith(EEXIST);
}

void ReplacingFile::commit() {
    if (::fsync(fd_) != 0) {
        failWith(errno);
    }
    if (part_.isEmpty()) {
        linkUnnamed();
    }
    if (::rename(part_.constData(), path_.constData()) != 0) {
        failWith(errno);
    }
    part_.clear();
    // Synced already: what is in place is whole, whatever close says now.
    ::close(fd_);
    fd_ = -1;
    // The rename itself on disk too.
    syncFolder(folder_);
}

} // namespace cw
