/*
 * Reads a regular file into memory up to a size limit, giving back either the bytes or a reason
 * for the user. The kind of file is checked by path before the open and again on the open
 * descriptor, because the path may name something else by then. The read loop then trusts the byte
 * count it gets, not the reported size.
 */
#include "main_window/reports/bounded_file_read.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

QString systemReason(int err) {
    return QString::fromLocal8Bit(std::strerror(err)).toLower();
}

// Why a file of this kind is not read, or nothing for a regular file.
std::optional<QString> refusedKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("it is a folder, not a file");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("it is a named pipe (FIFO), not a file");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("it is a device, not a file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("it is a socket, not a file");
    }
    return QStringLiteral("it is not a regular file");
}

// Closes the descriptor on every return path; copying is deleted because two owners would close it
// twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

BoundedRead readRegularFile(const QString& path, qsizetype maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // Looking first keeps a device or pipe from being opened at all, as opening one can have
    // effects of its own.
    if (::stat(name.constData(), &info) != 0) {
        return {std::nullopt, systemReason(errno)};
    }
    if (std::optional<QString> kind = refusedKind(info.st_mode)) {
        return {std::nullopt, *kind};
    }
    // Without O_NONBLOCK, a named pipe put in the file's place since the look would block the
    // open until a writer came.
    int opened = -1;
    do {
        opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        return {std::nullopt, systemReason(errno)};
    }
    const Fd fd(opened);
    if (::fstat(fd.get(), &info) != 0) {
        return {std::nullopt, systemReason(errno)};
    }
    if (std::optional<QString> kind = refusedKind(info.st_mode)) {
        return {std::nullopt, *kind};
    }
    QByteArray bytes;
    // One byte more than allowed lets the caller tell a file that is too long from one that just
    // fits: with maxBytes 1000, a 5000-byte file gives 1001 bytes, a 1000-byte file gives 1000.
    const qsizetype limit = maxBytes + 1;
    bytes.resize(std::min<qsizetype>(limit, std::max<qsizetype>(0, qsizetype(info.st_size))));
    qsizetype got = 0;
    while (got < limit) {
        // A full buffer is also the normal case at the end of an unchanged file: it grows once
        // more so that read can return 0.
        if (got == bytes.size()) {
            bytes.resize(std::min(limit, got + 4096)); // the file grew since the look
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {std::nullopt, systemReason(errno)};
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    // Drops the unread tail, left when the file shrank or the buffer grew before the end was
    // found.
    bytes.truncate(got);
    return {bytes, QString()};
}

} // namespace cw
