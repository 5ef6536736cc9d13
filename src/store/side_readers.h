#pragma once

#include <functional>
#include <vector>

struct sqlite3;

namespace cw {

class Database;

// Extra read-only connections to a catalogue for scanning key ranges side by side: slot 0 is
// the catalogue's own connection, the others are opened here (with the general collation) and
// closed when the object goes. Fewer slots than asked when the machine has fewer processors
// or a connection cannot be opened (a file held exclusively, an open transaction on db whose
// writes others would not see, no file name); one slot means: scan on db alone.
class SideReaders {
public:
    SideReaders(Database& db, unsigned wanted);
    ~SideReaders();
    SideReaders(const SideReaders&) = delete;
    SideReaders& operator=(const SideReaders&) = delete;

    unsigned size() const { return unsigned(connections_.size()); }
    sqlite3* connection(unsigned slot) const { return connections_[slot]; }

    // Runs task(slot) for every slot at once, slot 0 on this thread, and returns when all have
    // ended. A task must not throw.
    void run(const std::function<void(unsigned)>& task) const;

    // Stops the statements running on the slots above this one (safe from any thread).
    void interruptAbove(unsigned slot) const;

private:
    std::vector<sqlite3*> connections_;
};

} // namespace cw
