#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace cw::bench::screen {

// What the main window's two read-back boxes show for a record.
struct RecordText {
    std::string artist, title;
    bool operator==(const RecordText&) const = default;
};

// What the driver must know of a catalogue to tell a move that shows from one that cannot:
// records' texts in key order, read straight from the file.
class CatalogueFacts {
public:
    explicit CatalogueFacts(const QString& path);
    std::int64_t count() const { return count_; }
    // The first n records in key order, and the last n from the last one backwards.
    std::vector<RecordText> first(int n) const;
    std::vector<RecordText> last(int n) const;
    // The artist of the album halfway through, the only one by it, in lower case (the driver
    // types it), when that album is not shown as avoid is; else empty.
    std::string hitTerm(const RecordText& avoid) const;
    // A term that matches no artist.
    std::string missTerm() const;

private:
    std::vector<RecordText> query(const char* sql, std::int64_t bound) const;
    QString path_;
    std::int64_t count_ = 0;
};

} // namespace cw::bench::screen
