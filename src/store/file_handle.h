#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

namespace cw {

// What lies under a name, seen without opening it (a pipe or a device must never be opened
// by mistake: opening a pipe blocks, opening some devices acts).
struct PathKind {
    enum Kind {
        Missing,
        Regular,
        Folder,
        Pipe,
        CharDevice,
        BlockDevice,
        Socket,
        DanglingLink,
        LinkLoop,
        Unreachable
    };
    Kind kind = Missing;
    QByteArray linkTarget; // for a dangling link: where it leads
    int error = 0;         // for Unreachable: errno
};

// lstat, then stat through a link. A link to a regular file is Regular.
PathKind examinePath(const QByteArray& native);

// "a folder", "a named pipe (FIFO)", "a link to "x", which does not exist", ...
QString describePathKind(const PathKind& kind);

// Throws DbError ErrNotAFile naming path and what it is, unless it is a regular file or
// missing.
void refuseUnlessRegularOrMissing(const QString& path);

// A read-only descriptor of a regular file, one for the whole process per file and shared by
// everything here that opens a catalogue by hand. POSIX locks belong to the process, and
// closing any descriptor of a file drops every lock the process holds on it, SQLite's
// included: so our own descriptor closes only when the last user lets it go, and every user
// that also opens the file with SQLite lets it go only after SQLite has closed it.
class FileHandle {
public:
    // Opens the regular file at path (a link is followed). Throws DbError: ErrNotAFile when
    // something else lies there, SQLITE_CANTOPEN when nothing does or it cannot be opened.
    static std::shared_ptr<const FileHandle> open(const QString& path);

    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fd() const { return fd_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    // fstat of the open file; false (errno set) when it fails.
    bool status(struct stat& out) const;
    // Up to bytes from offset; fewer at the end of the file.
    QByteArray read(qint64 offset, qint64 bytes) const;

private:
    FileHandle(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}

    int fd_;
    dev_t device_;
    ino_t inode_;
};

} // namespace cw
