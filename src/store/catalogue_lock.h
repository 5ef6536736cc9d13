#pragma once

#include <QString>

namespace cw {

// Holds a catalogue for this Cratewise alone. The lock is the kernel's (flock on the file),
// so it goes with the process however that ends: a crash or kill -9 leaves nothing stale.
// Other connections of this same process (Find, the reports) are not hindered.
class CatalogueLock {
public:
    // Throws DbError ErrInUse when another Cratewise holds the file.
    explicit CatalogueLock(const QString& path);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace cw
