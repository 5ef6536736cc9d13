/*
 * Reads a catalogue's record count, end records and search terms directly with SQL, for a caller
 * that must predict what a move or a search will show. The count is taken once, at construction;
 * the other methods open their own connection on each call, so they read the file as it is then.
 */
#include "catalogue_facts.h"

#include "catalogue_generator.h"
#include "floor/raw_connection.h"

#include <algorithm>
#include <cctype>

namespace cw::bench::screen {
namespace {

// A NULL column becomes an empty string, since std::string cannot be built from a null pointer.
std::string text(sqlite3_stmt* s, int column) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? t : "";
}

} // namespace

CatalogueFacts::CatalogueFacts(const QString& path) : path_(path) {
    RawConnection raw(path_, Journal::Untouched, true);
    count_ = raw.queryInt("SELECT count(*) FROM Alblums");
}

// The statement must select Artist, then Title, and take its row limit as ?1; a shorter table
// gives fewer rows.
std::vector<RecordText> CatalogueFacts::query(const char* sql, std::int64_t bound) const {
    RawConnection raw(path_, Journal::Untouched, true);
    sqlite3_stmt* s = raw.prepare(sql);
    sqlite3_bind_int64(s, 1, bound);
    std::vector<RecordText> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        rows.push_back({text(s, 0), text(s, 1)});
    }
    sqlite3_reset(s);
    return rows;
}

std::vector<RecordText> CatalogueFacts::first(int n) const {
    return query("SELECT Artist, Title FROM Alblums ORDER BY Alblum_ID LIMIT ?1", n);
}

std::vector<RecordText> CatalogueFacts::last(int n) const {
    return query("SELECT Artist, Title FROM Alblums ORDER BY Alblum_ID DESC LIMIT ?1", n);
}

std::string CatalogueFacts::hitTerm(const RecordText& avoid) const {
    RawConnection raw(path_, Journal::Untouched, true);
    sqlite3_stmt* match = raw.prepare("SELECT Artist, Title FROM Alblums WHERE Artist = ?1 "
                                      "ORDER BY Alblum_ID LIMIT 1");
    sqlite3_bind_text(match, 1, kMiddleArtist, -1, SQLITE_STATIC);
    // Only the lowest-keyed match is compared: if it equals avoid, no later one is tried.
    const bool shows =
        sqlite3_step(match) == SQLITE_ROW && RecordText{text(match, 0), text(match, 1)} != avoid;
    sqlite3_reset(match);
    if (!shows) {
        return {};
    }
    std::string term = kMiddleArtist;
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values.
    std::transform(term.begin(), term.end(), term.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return term;
}

std::string CatalogueFacts::missTerm() const {
    RawConnection raw(path_, Journal::Untouched, true);
    sqlite3_stmt* count =
        raw.prepare("SELECT count(*) FROM Alblums WHERE Artist = ?1 COLLATE NOCASE");
    std::string term = "nobody by this name";
    // Tries the bare phrase, then "nobody by this name 2", then 3, until the count is 0.
    for (int n = 2;; ++n) {
        sqlite3_bind_text(count, 1, term.c_str(), -1, SQLITE_TRANSIENT);
        const bool none = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) == 0;
        // SQLite refuses a new binding on a stepped statement until it is reset.
        sqlite3_reset(count);
        if (none) {
            return term;
        }
        term = "nobody by this name " + std::to_string(n);
    }
}

} // namespace cw::bench::screen
