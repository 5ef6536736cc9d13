/*
 * Replaces a file in one step: the constructor opens a temporary file, write() fills it, and
 * commit() syncs it and renames it over the target. An open fd_ means the temporary file is still
 * ours to remove, which discard() does from the destructor or after a failed write. Errors become
 * a TransferError through fail().
 */
#include "replacing_file.h"

#include "store/db_error.h"
#include "transfer_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
void ReplacingFile::fail(const QString& target, const QString& why) {
    throw TransferError(
        QStringLiteral("Cannot write \"%1\": %2. Nothing was exported.").arg(target, why));
}

ReplacingFile::ReplacingFile(QString target) : target_(std::move(target)) {
    const QFileInfo info(target_);
    // canonicalFilePath() is empty for a link that points at nothing, so a link is followed only
    // when its end exists.
    path_ = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QFileInfo resolved(path_);
    // Same directory as the final path, since rename() cannot move a file between file systems.
    temp_ = QStringLiteral("%1/.%2.%3.part")
                .arg(resolved.absolutePath(), resolved.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The mode a new file of the user's gets; an existing file keeps its own.
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    fd_ =
        ::open(QFile::encodeName(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
        fail(target_, systemErrorText(errno));
    }
    // open() takes the umask off the mode; this puts back the bits copied from an existing file.
    if (mode != 0666) {
        ::fchmod(fd_, mode);
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(QFile::encodeName(temp_).constData());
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
            // Kept before discard(), whose close() and unlink() may change errno; a write of 0
            // bytes is reported as a full disk.
            const int err = n < 0 ? errno : ENOSPC;
            discard();
            fail(target_, systemErrorText(err));
        }
        p += n;
        left -= n;
    }
}

void ReplacingFile::commit() {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        const int err = errno;
        discard();
        fail(target_, systemErrorText(err));
    }
    // Leaves nothing for discard(), so the destructor will not unlink after the rename.
    fd_ = -1;
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(temp_).constData());
        fail(target_, systemErrorText(err));
    }
    // The rename itself on disk too.
    const int dir = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing here is not reported: the new file is already in place under its name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace cw
