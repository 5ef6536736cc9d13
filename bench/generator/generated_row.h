#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace cw::bench {

// One album as the generator writes it: UTF-8 texts, and which fields are stored at all
// (a field left out is NULL).
struct GeneratedRow {
    std::string artist, title, label, media, music, value, date, notes;
    std::int64_t year = 0;
    bool hasLabel = false, hasValue = false, hasYear = false, hasDate = false, hasNotes = false;
};

// Makes the albums of one kind in order; the same seed gives the same albums.
class RowMaker {
public:
    virtual ~RowMaker() = default;
    // Fills row with album number index (from 0); every field is set or marked absent.
    virtual void make(std::int64_t index, GeneratedRow& row) = 0;
};

std::unique_ptr<RowMaker> makeClassicRows(std::uint32_t seed);
// count: how many albums will be made, which sizes the pool of artists.
std::unique_ptr<RowMaker> makeLongTailRows(std::uint32_t seed, std::int64_t count);

// Characters (code points) in UTF-8 text.
std::size_t codePoints(const std::string& text);
// Cuts text to at most limit characters, never inside one.
void cutToCodePoints(std::string& text, std::size_t limit);

} // namespace cw::bench
