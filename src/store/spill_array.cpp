/*
 * Stores a growing list of 64-bit numbers in a few fixed chunks of memory and, once those are
 * full, in a temporary file. Appended numbers fill the chunks first, then gather in a pending
 * block that goes to the file when it reaches a chunk's size or the writer flushes. Reads copy
 * from the chunks and then from the file, never from the pending block, so numbers past the chunks
 * must be flushed before they are read.
 */
#include "store/spill_array.h"

#include "store/temp_folder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace cw {
namespace {

[[noreturn]] void fail(const char* doing, int err) {
    throw std::runtime_error(QStringLiteral("A temporary file in \"%1\" cannot be %2: %3")
                                 .arg(tempFolder(), QLatin1String(doing),
                                      QString::fromLocal8Bit(std::strerror(err)).toLower())
                                 .toStdString());
}

} // namespace

SpillArray::SpillArray() = default;

SpillArray::~SpillArray() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Unnamed, so nothing is left behind however the program ends.
void SpillArray::openFile() {
    const QByteArray dir = QFile::encodeName(tempFolder());
    fd_ = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        return;
    }
    // File systems without unnamed files: a named one, unlinked at once.
    QByteArray name = dir + "/cratewise-spill-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        fail("made", errno);
    }
    ::unlink(name.constData());
}

void SpillArray::append(std::int64_t value) {
    if (size_ < kInMemory) {
        // Number 5000 goes to chunk 1 (5000 / 4096) at place 904; a chunk is allocated when its
        // first number comes.
        std::unique_ptr<std::int64_t[]>& chunk = memory_.at(size_t(size_ / kChunk));
        if (!chunk) {
            chunk = std::make_unique<std::int64_t[]>(size_t(kChunk));
        }
        chunk[size_t(size_ % kChunk)] = value;
    } else {
        pending_.push_back(value);
        if (std::int64_t(pending_.size()) >= kChunk) {
            flush();
        }
    }
    ++size_;
}

void SpillArray::flush() {
    if (pending_.empty()) {
        return;
    }
    if (fd_ < 0) {
        openFile();
    }
    const char* bytes = reinterpret_cast<const char*>(pending_.data());
    std::size_t left = pending_.size() * sizeof(std::int64_t);
    // The file begins with number 16384 of the array, so offsets in it count from written_, not
    // from size_.
    off_t at = off_t(written_) * off_t(sizeof(std::int64_t));
    while (left > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, left, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("written", n < 0 ? errno : ENOSPC);
        }
        bytes += n;
        left -= size_t(n);
        at += n;
    }
    // Counted and cleared only after the whole block is written: a flush after a failed one writes
    // the same numbers to the same place.
    written_ += std::int64_t(pending_.size());
    pending_.clear();
}

void SpillArray::read(std::int64_t first, std::int64_t count, std::int64_t* out) const {
    while (count > 0 && first < kInMemory) {
        // Reading 10 numbers from 16380 copies 4 from the end of chunk 3 and leaves 6 for the
        // file, from its offset 0.
        const std::int64_t inChunk = std::min(count, kChunk - first % kChunk);
        const std::int64_t* chunk = memory_.at(size_t(first / kChunk)).get();
        std::memcpy(out, chunk + first % kChunk, size_t(inChunk) * sizeof(std::int64_t));
        out += inChunk;
        first += inChunk;
        count -= inChunk;
    }
    char* bytes = reinterpret_cast<char*>(out);
    std::size_t left = std::size_t(count) * sizeof(std::int64_t);
    off_t at = off_t(first - kInMemory) * off_t(sizeof(std::int64_t));
    while (left > 0) {
        const ssize_t n = ::pread(fd_, bytes, left, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("read", n < 0 ? errno : EIO);
        }
        bytes += n;
        left -= size_t(n);
        at += n;
    }
}

std::int64_t SpillArray::at(std::int64_t index) const {
    std::int64_t value = 0;
    read(index, 1, &value);
    return value;
}

} // namespace cw
