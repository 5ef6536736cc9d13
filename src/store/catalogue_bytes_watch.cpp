/*
 * Tells whether an open catalogue file was changed from outside, by comparing a fresh look at it
 * with the last one accepted. A global table hands every user of one FileHandle the same watch, so
 * they share the last look and the flags. Callers switch setFolding and setWriting around their
 * own writes and call written() afterwards; overwritten() judges any difference by those flags and
 * the header's change counter.
 */
#include "store/catalogue_bytes_watch.h"

#include "store/file_handle.h"

#include <QByteArray>
#include <map>
#include <sys/stat.h>

namespace cw {

struct CatalogueBytesWatch::Look {
    off_t size = -1;
    timespec mtime{};
    QByteArray header; // the first 100 bytes

    bool operator==(const Look& o) const {
        return size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && header == o.header;
    }
    // Byte 18 of an SQLite header is the write version, 2 for WAL. A header cut short counts as
    // not WAL.
    bool inWal() const { return header.size() >= 20 && header.at(18) == 2; }
    quint32 changeCounter() const {
        if (header.size() < 28) {
            return 0;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(header.constData()) + 24;
        // The counter is stored high byte first: 0, 0, 1, 2 reads as 258.
        return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    }
    static Look of(const FileHandle& file) {
        Look out;
        struct stat st {};
        // If the status fails, size stays -1, which differs from any successful look.
        if (file.status(st)) {
            out.size = st.st_size;
            out.mtime = st.st_mtim;
        }
        out.header = file.read(0, 100);
        return out;
    }
};

struct CatalogueBytesWatch::State {
    Look seen;
    bool foreign = false;
    bool folding = false;
    bool writing = false;
};

namespace {

struct Watches {
    std::mutex mutex;
    // Weak pointers, so the table keeps no watch alive.
    std::map<const FileHandle*, std::weak_ptr<CatalogueBytesWatch>> byFile;
};

Watches& watches() {
    static Watches w;
    return w;
}

} // namespace

std::shared_ptr<CatalogueBytesWatch>
CatalogueBytesWatch::of(std::shared_ptr<const FileHandle> file) {
    const std::lock_guard lock(watches().mutex);
    auto& known = watches().byFile[file.get()];
    auto watch = known.lock();
    if (!watch) {
        watch.reset(new CatalogueBytesWatch(std::move(file)));
        known = watch;
    }
    return watch;
}

CatalogueBytesWatch::CatalogueBytesWatch(std::shared_ptr<const FileHandle> file)
    : file_(std::move(file)), state_(std::make_unique<State>()) {
    state_->seen = Look::of(*file_);
}

// Another thread may have put a new watch under this key after the last reference went and before
// the lock was taken, so only an expired entry is erased.
CatalogueBytesWatch::~CatalogueBytesWatch() {
    const std::lock_guard lock(watches().mutex);
    const auto known = watches().byFile.find(file_.get());
    if (known != watches().byFile.end() && known->second.expired()) {
        watches().byFile.erase(known);
    }
}

bool CatalogueBytesWatch::overwritten() {
    const std::lock_guard lock(mutex_);
    State& s = *state_;
    if (s.foreign) {
        return true;
    }
    const Look now = Look::of(*file_);
    if (now == s.seen) {
        return false;
    }
    // Unsigned subtraction survives a wrap: from 0xFFFFFFFF to 0 counts 1. A counter that went
    // back, from 7 to 5, gives 0xFFFFFFFE and is not taken as moved.
    const quint32 counted = now.changeCounter() - s.seen.changeCounter();
    const bool counterMoved = counted > 0 && counted < 0x80000000u;
    if (s.folding || (!s.seen.inWal() && (s.writing || counterMoved))) {
        // Holding the rollback journal's write lock, this program alone may write the file;
        // the counter then moves at the commit.
        if (!s.writing || s.folding) {
            // During a plain write the old look is kept, so the commit's counter is still measured
            // against the state before it.
            s.seen = now;
        }
        return false;
    }
    s.foreign = true;
    return true;
}

bool CatalogueBytesWatch::isForeign() {
    const std::lock_guard lock(mutex_);
    return state_->foreign;
}

void CatalogueBytesWatch::written() {
    const std::lock_guard lock(mutex_);
    // A foreign file is never taken back as known.
    if (!state_->foreign) {
        state_->seen = Look::of(*file_);
    }
}

void CatalogueBytesWatch::setFolding(bool on) {
    const std::lock_guard lock(mutex_);
    state_->folding = on;
}

void CatalogueBytesWatch::setWriting(bool on) {
    const std::lock_guard lock(mutex_);
    state_->writing = on;
}

bool CatalogueBytesWatch::inWal() {
    return Look::of(*file_).inWal();
}

} // namespace cw
