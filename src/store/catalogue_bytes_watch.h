#pragma once

#include <memory>
#include <mutex>

namespace cw {

class FileHandle;

// What this program last knew of a catalogue's own bytes (length, modification time, header),
// shared by every connection of this program to that file, so that a write by another program
// (a copy or a restore over the file, which keeps its inode) is told from this program's own.
// In the rollback journal every SQLite writer counts its change in the header; in WAL the file
// is written only by checkpoints, and this program makes its own: any other change is foreign.
// Once foreign, always foreign. Safe from any thread.
class CatalogueBytesWatch {
public:
    // The one watch of this file, made on first use from what the file holds now.
    static std::shared_ptr<CatalogueBytesWatch> of(std::shared_ptr<const FileHandle> file);

    ~CatalogueBytesWatch();
    CatalogueBytesWatch(const CatalogueBytesWatch&) = delete;
    CatalogueBytesWatch& operator=(const CatalogueBytesWatch&) = delete;

    // Whether another program has written the file since this program last knew it.
    bool overwritten();
    bool isForeign();
    // This program has just written the file (a commit, a checkpoint): what it holds now is
    // its own doing.
    void written();
    // While on, a checkpoint of this program is writing the file.
    void setFolding(bool on);
    // While on, a transaction of this program holds the rollback journal's write lock, and
    // pages it spills before its commit are its own.
    void setWriting(bool on);
    // The file is in WAL now.
    bool inWal();

    struct Look;

private:
    explicit CatalogueBytesWatch(std::shared_ptr<const FileHandle> file);
    struct State;
    std::shared_ptr<const FileHandle> file_;
    std::mutex mutex_;
    std::unique_ptr<State> state_; // guarded by mutex_
};

} // namespace cw
