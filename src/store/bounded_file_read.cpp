#include "store/bounded_file_read.h"

#include "store/db_error.h"
#include "store/file_handle.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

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
    const PathKind kind = examinePath(name); // a link to a regular file is followed
    if (kind.kind == PathKind::Missing) {
        return {std::nullopt, systemErrorText(ENOENT), true};
    }
    if (kind.kind != PathKind::Regular) {
        return {std::nullopt, QStringLiteral("it is ") + describePathKind(kind)};
    }
    // Without O_NONBLOCK, a named pipe put in the file's place since the look would block the
    // open until a writer came; the look at the open file then refuses it.
    int opened = -1;
    do {
        opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        return {std::nullopt, systemErrorText(errno)};
    }
    const Fd fd(opened);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {std::nullopt, systemErrorText(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return {std::nullopt, QStringLiteral("it is no longer a regular file")};
    }
    const qint64 fileSize = qint64(info.st_size);
    QByteArray bytes;
    const qsizetype limit = maxBytes + 1;
    bytes.resize(std::min<qsizetype>(limit, std::max<qsizetype>(0, qsizetype(info.st_size))));
    qsizetype got = 0;
    while (got < limit) {
        if (got == bytes.size()) {
            bytes.resize(std::min(limit, got + 4096)); // the file grew since the look
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {std::nullopt, systemErrorText(errno)};
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.truncate(got);
    return {bytes, QString(), false, fileSize};
}

} // namespace cw
