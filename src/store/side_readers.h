#pragma once

#include "store/sqlite_database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cw {

// When a scan of the catalogue is split into key ranges read side by side, and how wide.
struct SideReading {
    // Below this many records one scan takes a few tens of milliseconds: not worth opening
    // connections for.
    std::int64_t minRecords = 200'000;
    // Connections in all, the catalogue's own included; 0: one per million records, at least
    // 4 and at most 16, and never more than the machine has processors.
    unsigned readers = 0;

    unsigned readersFor(std::int64_t records) const;
};

// Read-only connections beside a catalogue's own, for scanning key ranges side by side, all
// reading one committed state of the file. Slot 0 is the catalogue's own connection; the others
// are opened here (with the general collation and the key collector) and closed when the
// object goes.
//
// While the object lives every slot holds a read transaction, and all of them see the same
// committed state: the catalogue's own connection's data version is read before the side
// connections begin and again when its own transaction begins, and when another connection
// has committed in between, everything starts again. Without WAL, the side connections' shared
// locks keep writers out meanwhile, so a writer that holds its pending lock makes them give way
// and try again shortly. This works in every journal mode and needs no snapshot support in
// SQLite.
//
// One slot only (the catalogue's own connection, still in a read transaction of its own) when
// fewer are asked for, the file has no name or is no longer the one under its name (deleted,
// moved or replaced: the side connections open it by name), a side connection cannot be
// opened (a file held exclusively elsewhere) or no common state could be had within a second.
// When db already has a transaction open, that transaction is left as it is and serves alone:
// other connections would not see its uncommitted writes.
class SideReaders {
public:
    SideReaders(Database& db, unsigned wanted);
    ~SideReaders();
    SideReaders(const SideReaders&) = delete;
    SideReaders& operator=(const SideReaders&) = delete;

    unsigned size() const { return unsigned(sides_.size()) + 1; }
    Database& connection(unsigned slot) const { return slot == 0 ? db_ : *sides_[slot - 1]; }
    // How many tries it took to have every slot on one state (0: no side connections).
    unsigned attempts() const { return attempts_; }

    // Runs task(slot) for every slot at once, slot 0 on this thread, and returns when all have
    // ended. A task must not throw.
    void run(const std::function<void(unsigned)>& task) const;
    // Runs task(slot, i) for i in [0, count), handed out lowest first to whichever slot is
    // free. The first failure of a slot stops the others after their current index, and once
    // all have ended the failure of the lowest failed slot is rethrown.
    void runEach(std::size_t count, const std::function<void(unsigned, std::size_t)>& task) const;

private:
    bool pin();
    void unpinSides() noexcept;

    Database& db_;
    std::vector<std::unique_ptr<Database>> sides_;
    bool ownRead_ = false; // slot 0's read transaction is this object's
    unsigned attempts_ = 0;
};

} // namespace cw
