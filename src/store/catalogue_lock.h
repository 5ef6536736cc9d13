#pragma once

#include <QString>
#include <memory>

namespace cw {

class FileHandle;

// Holds a catalogue for this Cratewise alone. The lock is the kernel's (flock on the file),
// so it goes with the process however that ends: a crash or kill -9 leaves nothing stale.
// Other connections of this same process (Find, the reports) are not hindered; a second
// holder in this process is refused like one in another.
class CatalogueLock {
public:
    // Throws DbError ErrInUse when another Cratewise holds the file; ErrNotAFile or
    // SQLITE_CANTOPEN when it is not a regular file or cannot be opened.
    explicit CatalogueLock(const QString& path);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

private:
    std::shared_ptr<const FileHandle> file_;
};

} // namespace cw
