#include "services/regular_file.h"

#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

QString errnoText(int err) {
    if (err == ENOENT) {
        return QStringLiteral("the file does not exist");
    }
    return QString::fromLocal8Bit(std::strerror(err)).toLower();
}

// Why a file of this kind is not read; empty for a regular file.
QString kindRefusal(mode_t mode) {
    if (S_ISREG(mode)) {
        return QString();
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

QString sizeRefusal(qint64 size, qint64 maxBytes) {
    const QLocale locale;
    return QStringLiteral("it is larger than %1 (%2)")
        .arg(locale.formattedDataSize(maxBytes, 0), locale.formattedDataSize(size, 1));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileRead readRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // stat, not lstat: a link to a regular file is followed.
    if (::stat(name.constData(), &before) != 0) {
        return {{}, errnoText(errno)};
    }
    if (QString kind = kindRefusal(before.st_mode); !kind.isEmpty()) {
        return {{}, kind};
    }
    if (before.st_size > maxBytes) {
        return {{}, sizeRefusal(before.st_size, maxBytes)};
    }
    // O_NONBLOCK: should the name have become a FIFO since, the open does not wait for a
    // writer; the check on the open file below then refuses it.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {{}, errnoText(errno)};
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) {
        return {{}, errnoText(errno)};
    }
    if (QString kind = kindRefusal(opened.st_mode); !kind.isEmpty()) {
        return {{}, kind};
    }
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + 1));
    qint64 got = 0;
    while (got < qint64(bytes.size())) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {{}, errnoText(errno)};
        }
        if (n == 0) {
            break;
        }
        got += n;
        if (got > maxBytes) {
            return {{}, sizeRefusal(got, maxBytes)};
        }
        if (got == qint64(bytes.size())) {
            // The file grew since fstat: read on, up to the bound.
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, maxBytes + 1)));
        }
    }
    bytes.resize(qsizetype(got));
    return {bytes, QString()};
}

} // namespace cw
