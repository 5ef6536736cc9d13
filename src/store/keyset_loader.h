#pragma once

#include "store/keyset.h"
#include "store/side_readers.h"

namespace cw {

class Database;

// How a keyset was read.
struct KeysetLoad {
    Keyset keys;
    // Connections that read keys side by side; 1 when one connection read them, 0 when the
    // count alone showed the keys to be one run.
    unsigned readers = 0;
};

// Every Alblum_ID of the table in ascending order, from one committed state of the file.
// A table whose keys run without a gap is known from its count and its two end keys; any
// other is read from the small key index, on a large table in key ranges side by side.
// Throws DbError naming the file.
KeysetLoad loadKeyset(Database& db, const SideReading& reading = {});

// Registers the aggregate that gathers keys on a connection; the side readers need it too.
void registerKeyCollector(Database& db);

} // namespace cw
