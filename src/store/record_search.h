#pragma once

#include "store/catalogue_schema.h"
#include "store/side_readers.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace cw {

class Database;
class Keyset;

// One Find: a field (Artist, Title or Label, by Field) and a term it must equal under the
// catalogue's general text order, searched in stored order from the first record or, with
// after, from the first record after that key round to it.
struct SearchRequest {
    Field field = Field::Artist;
    QString term;
    std::optional<std::int64_t> after;
};

struct SearchResult {
    // The first match in search order; none when no record matches.
    std::optional<std::int64_t> key;
    // Connections that scanned: above 1 the scan ran in key ranges side by side.
    unsigned readers = 1;
    // Tries it took to have them all read one committed state.
    unsigned attempts = 0;
};

// Searches db's file for request: every record matches or not as it stands in one committed
// state of the file, however many connections read it, whatever its journal mode and whoever
// writes meanwhile. keys (the record set's keyset) places the cuts between the ranges: each
// range then holds about as many records; records stored meanwhile beyond it are searched
// too. The term is bound as a parameter, so no character of it changes the query; a term
// longer than the field never matches.
//
// found, when given, runs with the match's key while that committed state is still held on
// db, so what it reads on db belongs to the same state as the answer.
SearchResult searchRecords(Database& db, const Keyset& keys, const SearchRequest& request,
                           const SideReading& reading = {},
                           const std::function<void(std::int64_t)>& found = {});

} // namespace cw
