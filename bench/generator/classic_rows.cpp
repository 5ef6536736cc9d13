// The generator's first kind of album: short made-up artists, about equally common. The draws
// are made in the order the first version of the generator made them, so the same seed and
// the same pick lists give the same albums.
#include "generated_row.h"

#include "store/type_lists.h"

#include <array>
#include <cstdio>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace cw::bench {
namespace {

using List = std::span<const std::string_view>;

// The order and length of these lists are part of the result: a pick is an index drawn over the
// list's size, so adding or moving an entry changes the albums a seed gives.
constexpr std::string_view kFirst[]{"The",      "Black",  "Silver", "Midnight",
                                    "Electric", "Velvet", "Golden", "Crimson",
                                    "Northern", "Lonely", "Broken", "Wild"};
constexpr std::string_view kSecond[]{"Horses", "Rivers",    "Engines",  "Lights",
                                     "Hearts", "Wolves",    "Sparrows", "Machines",
                                     "Saints", "Strangers", "Echoes",   "Tides"};
// Artists outside ASCII, so folding and lengths are exercised as real collections do.
constexpr std::string_view kNonAscii[]{
    "Björk",        "Sigur Rós", "Motörhead",    "Mötley Crüe",     "坂本龍一", "Лесоповал",
    "Émilie Simon", "Ñu",        "Fairuz فيروز", "Þursaflokkurinn", "Dvořák",   "Œuvre Öffentlich"};
constexpr std::string_view kLabels[]{
    "Blue Note",   "Columbia", "Island",  "Motown", "Deutsche Grammophon",
    "Rough Trade", "4AD",      "Sub Pop", "Warp",   "ECM",
    "Chess",       "Stax"};
constexpr std::string_view kWords[]{"love",   "night", "blue", "road", "fire",  "dream",
                                    "summer", "rain",  "city", "home", "stars", "gold"};

// Converts a pick list once, at construction, so that make need not do it for each album.
std::vector<std::string> utf8(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) {
        out.push_back(s.toStdString());
    }
    return out;
}

// All albums draw from the one engine, so each depends on the draws before it: they must be made
// one after another from the first. Adding, removing or moving a draw changes everything after it.
class ClassicRows : public RowMaker {
public:
    explicit ClassicRows(std::uint32_t seed)
        : rng_(seed), media_(utf8(mediaTypes())), music_(utf8(musicTypes())) {}

    void make(std::int64_t index, GeneratedRow& row) override {
        if (chance(8)) {
            row.artist = pick(kNonAscii);
        } else {
            // Drawn before the first word although it is written after it; swapping the two would
            // change the names.
            const std::string_view second = pick(kSecond);
            row.artist = pick(kFirst);
            row.artist += ' ';
            row.artist += second;
            row.artist += ' ';
            // Runs from 0 to 996 and then starts again: album 1000 gets 3.
            row.artist += std::to_string(index % 997);
        }
        cutToCodePoints(row.artist, 40);

        row.title = pick(kWords);
        // Plain ASCII arithmetic, which holds because every entry of kWords starts with a
        // lower-case letter.
        row.title[0] = char(row.title[0] - 'a' + 'A');
        // The third word is drawn before the second, and the order has to stay so.
        const std::string_view third = pick(kWords);
        const std::string_view second = pick(kWords);
        row.title += ' ';
        row.title += second;
        row.title += ' ';
        row.title += third;
        cutToCodePoints(row.title, 40);

        // When the flag is false the text is left as the caller's row had it, so the flag alone
        // tells that a field is absent. The same goes for value, year, date and notes.
        row.hasLabel = chance(90);
        if (row.hasLabel) {
            row.label = pick(kLabels);
        }
        // Needs at least one entry in the list; otherwise the upper bound would be -1.
        row.media = media_[std::size_t(between(0, int(media_.size()) - 1))];
        row.music = music_[std::size_t(between(0, int(music_.size()) - 1))];
        row.hasValue = chance(70);
        if (row.hasValue) {
            // Dollars and cents are drawn in statements of their own, since C++ does not fix the
            // order in which the arguments of a call are evaluated. 7 and 5 give "$7.05".
            const int dollars = between(1, 99);
            const int cents = between(0, 99);
            char text[16];
            std::snprintf(text, sizeof text, "$%d.%02d", dollars, cents);
            row.value = text;
        }
        row.hasYear = chance(85);
        if (row.hasYear) {
            row.year = between(1940, 2026);
        }
        row.hasDate = chance(60);
        if (row.hasDate) {
            const int year = between(1970, 2026);
            const int month = between(1, 12);
            // Stops at 28, so the date exists in every month.
            const int day = between(1, 28);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
            row.date = text;
        }
        row.hasNotes = chance(30);
        if (row.hasNotes) {
            // Drawn from the last word to the first, then written in reading order.
            const std::string_view third = pick(kWords);
            const std::string_view second = pick(kWords);
            const std::string_view first = pick(kWords);
            row.notes = "Bought at a ";
            row.notes += first;
            row.notes += " market; ";
            row.notes += second;
            row.notes += " sleeve, plays ";
            row.notes += third;
            row.notes += '.';
        }
    }

private:
    // Both bounds are included.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // True for percent values out of 100: chance(8) holds for the draws 0 to 7.
    bool chance(int percent) { return between(0, 99) < percent; }
    std::string_view pick(List list) { return list.begin()[between(0, int(list.size()) - 1)]; }

    std::mt19937 rng_;
    // The catalogue's own pick lists.
    std::vector<std::string> media_;
    std::vector<std::string> music_;
};

} // namespace

std::unique_ptr<RowMaker> makeClassicRows(std::uint32_t seed) {
    return std::make_unique<ClassicRows>(seed);
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so each character
// counts once, at its first byte. "Björk" is 6 bytes and 5 characters.
std::size_t codePoints(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return n;
}

void cutToCodePoints(std::string& text, std::size_t limit) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes fail the first test and so do not raise n. With limit 3 on "Björk",
        // the r at byte 4 is the first character too many, and the cut there keeps both bytes of
        // ö. Text within the limit is left alone.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == limit) {
            text.resize(i);
            return;
        }
    }
}

} // namespace cw::bench
