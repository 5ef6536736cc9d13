/*
 * Answers questions about a catalogue's records by running SQL on its file, outside the program
 * being measured. The constructor counts the rows once, and hitTerm later uses that count to start
 * near the middle. Queries open a connection of their own and drop it on return, so none stays
 * open between calls.
 */
#include "catalogue_facts.h"

#include "floor/raw_connection.h"

#include <algorithm>
#include <cctype>

namespace cw::bench::screen {
namespace {

// A NULL column comes back as a null pointer, which std::string must not be given, so it reads as
// an empty text.
std::string text(sqlite3_stmt* s, int column) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? t : "";
}

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
bool typeable(const std::string& s) {
    return s.size() >= 3 && std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == ' ';
           });
}

} // namespace

CatalogueFacts::CatalogueFacts(const QString& path) : path_(path) {
    RawConnection raw(path_, Journal::Untouched, true);
    count_ = raw.queryInt("SELECT count(*) FROM Alblums");
}

// The bound value fills ?1, which is the LIMIT in both callers' statements.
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
    // With 1,000,000 rows the scan starts at key 500,000 and tries at most 500 artists.
    sqlite3_stmt* near = raw.prepare(
        "SELECT Artist FROM Alblums WHERE Alblum_ID >= ?1 ORDER BY Alblum_ID LIMIT 500");
    sqlite3_stmt* match = raw.prepare("SELECT Artist, Title FROM Alblums WHERE Artist = ?1 "
                                      "COLLATE NOCASE ORDER BY Alblum_ID LIMIT 1");
    sqlite3_bind_int64(near, 1, count_ / 2);
    while (sqlite3_step(near) == SQLITE_ROW) {
        std::string artist = text(near, 0);
        if (!typeable(artist)) {
            continue;
        }
        sqlite3_bind_text(match, 1, artist.c_str(), -1, SQLITE_TRANSIENT);
        // Looks up the record that comes first for this artist in key order, which may lie far
        // before the scanned row, and compares that one with avoid.
        const bool shows = sqlite3_step(match) == SQLITE_ROW &&
                           RecordText{text(match, 0), text(match, 1)} != avoid;
        // A stepped statement refuses new bindings until it is reset, so this comes before the
        // next turn's bind.
        sqlite3_reset(match);
        if (shows) {
            std::transform(artist.begin(), artist.end(), artist.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            sqlite3_reset(near);
            return artist;
        }
    }
    sqlite3_reset(near);
    return {};
}

std::string CatalogueFacts::missTerm() const {
    RawConnection raw(path_, Journal::Untouched, true);
    sqlite3_stmt* count =
        raw.prepare("SELECT count(*) FROM Alblums WHERE Artist = ?1 COLLATE NOCASE");
    std::string term = "nobody by this name";
    // Tries "nobody by this name", then "nobody by this name 2" and so on; it ends because the
    // table holds finitely many artists.
    for (int n = 2;; ++n) {
        sqlite3_bind_text(count, 1, term.c_str(), -1, SQLITE_TRANSIENT);
        const bool none = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) == 0;
        sqlite3_reset(count);
        if (none) {
            return term;
        }
        term = "nobody by this name " + std::to_string(n);
    }
}

} // namespace cw::bench::screen
