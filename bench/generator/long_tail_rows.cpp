// The generator's second kind of album, closer to a real collection: artists from a pool of a
// tenth as many names with a Zipf-like popularity (the commonest on about 1.4% of the albums,
// most on one or two), in many scripts; notes mostly empty, some on several lines, a few long.
#include "generated_row.h"

#include "store/type_lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace cw::bench {
namespace {

using List = std::span<const std::string_view>;

// Name parts of each script, joined into made-up names.
constexpr std::string_view kLatinSyllables[]{"ka",  "ri",  "mo",  "lan", "ter", "vi", "so",  "den",
                                             "bra", "mel", "tor", "ne",  "fa",  "lu", "gor", "sha",
                                             "win", "el",  "ro",  "ban", "ca",  "dy", "jo",  "ha",
                                             "ni",  "pe",  "ste", "wa",  "zu",  "qui"};
// Most entries hold multi-byte characters, so lengths of names built from them are counted in code
// points, not bytes.
constexpr std::string_view kAccentedSyllables[]{
    "bjö", "rk", "sí", "gur", "ró", "mö", "tley", "crü", "é",  "mi", "lie", "ñu", "dvo", "řák",
    "øy",  "å",  "ça", "łu",  "ș",  "te", "fan",  "ão",  "ğa", "ž",  "ić",  "ő",  "ná",  "sz"};
constexpr std::string_view kAdjectives[]{
    "Black",  "Silver", "Midnight", "Electric", "Velvet", "Golden", "Crimson", "Northern",
    "Lonely", "Broken", "Wild",     "Holy",     "Quiet",  "Neon",   "Paper",   "Iron",
    "Sacred", "Little", "Burning",  "Frozen",   "Hidden", "Savage", "Gentle",  "Cosmic"};
constexpr std::string_view kNouns[]{
    "Horses",   "Rivers",    "Engines", "Lights",   "Hearts",   "Wolves",  "Sparrows", "Machines",
    "Saints",   "Strangers", "Echoes",  "Tides",    "Ghosts",   "Kings",   "Mirrors",  "Sisters",
    "Brothers", "Pilots",    "Gardens", "Monsters", "Dreamers", "Thieves", "Owls",     "Comets"};
constexpr std::string_view kCyrillic[]{"ка",  "ро", "ми",  "ла",  "тор", "ве", "ня",
                                       "ска", "жи", "дру", "пе",  "шо",  "лю", "бэ",
                                       "ги",  "зо", "ра",  "ник", "ов",  "ева"};
constexpr std::string_view kGreek[]{"κα", "λο", "μι", "ρη", "νο", "σα",
                                    "θε", "ου", "δη", "πα", "ξι", "τσ"};
constexpr std::string_view kHanzi[]{"王", "李", "张", "刘", "陈", "杨", "黄", "赵",
                                    "周", "吴", "林", "明", "华", "红", "伟", "芳",
                                    "丽", "强", "军", "平", "坂", "本", "龍", "一"};
constexpr std::string_view kKatakana[]{"サ", "カ", "ナ", "ク", "シ", "ョ", "ン", "ミ", "ラ",
                                       "イ", "ト", "ス", "ア", "ノ", "ホ", "ル", "ユ", "キ"};
constexpr std::string_view kHangul[]{"김", "이", "박", "민", "수", "지", "현", "아",
                                     "윤", "서", "준", "하", "소", "녀", "시", "대"};
constexpr std::string_view kArabic[]{"فير", "وز", "ام", "كل", "ثوم", "عبد", "الحل", "يم",
                                     "نا",  "در", "سا", "مي", "ور",  "دة",  "حا",   "فظ"};
constexpr std::string_view kHebrew[]{"שלו", "מי", "אר", "יק", "אי", "נשט",
                                     "ין",  "עו", "פר", "חה", "דו", "ד"};
constexpr std::string_view kDevanagari[]{"ला",  "ता", "मं",  "गे",  "शक", "र",
                                         "रवि", "शं",  "कर", "सि", "तार"};
constexpr std::string_view kThai[]{"บุษ", "บา", "ธง",  "ไชย", "แม", "คอิน",
                                   "ไต", "ย์",  "ปาน", "ศิ",   "ริ"};
constexpr std::string_view kTamil[]{"இளை", "ய",  "ரா", "ஜா", "ரஹ்", "மான்",
                                    "சித்", "ரா", "ஷ்",  "ரே", "யா"};
constexpr std::string_view kEmoji[]{"🎸", "🌞", "🔥", "🌙", "⭐",      "🎹",
                                    "🐺", "💀", "🌈", "🚀", "❤️", "🎧"};

constexpr std::string_view kWords[]{
    "love",   "night",    "blue",     "road",  "fire",     "dream",   "summer", "rain",
    "city",   "home",     "stars",    "gold",  "heart",    "river",   "song",   "light",
    "time",   "world",    "moon",     "sea",   "wind",     "dance",   "shadow", "morning",
    "winter", "street",   "angel",    "ocean", "paradise", "machine", "live",   "greatest",
    "hits",   "sessions", "symphony", "no.",   "vol.",     "part"};
constexpr std::string_view kLabelWords[]{"Blue",    "Note",       "Island",   "Rough", "Trade",
                                         "Sub",     "Pop",        "Warp",     "Chess", "Stax",
                                         "Motown",  "Grammophon", "Atlantic", "Echo",  "Polar",
                                         "Vertigo", "Matador",    "Domino",   "Mute",  "Sire"};
constexpr std::string_view kLabelKinds[]{"Records",    "Music", "Sound",
                                         "Recordings", "Audio", "Editions"};
constexpr std::string_view kPhrases[]{"Bought at a record fair.",
                                      "Signed copy.",
                                      "Gift from my sister.",
                                      "Sleeve a bit worn; plays fine.",
                                      "First pressing.",
                                      "Scratch on side B, track 3.",
                                      "Remastered edition with bonus tracks.",
                                      "Lent to Tom in 2009, came back.",
                                      "Import, Japanese obi strip.",
                                      "Still sealed.",
                                      "Replaced the cracked case.",
                                      "Promo copy.",
                                      "Heard them live at the festival.",
                                      "Coloured vinyl, numbered 112/500."};

// A new script needs a share in kScripts and a case in scriptName; title also decides by script
// whether to use English words.
enum class Script {
    Latin,
    Accented,
    Cyrillic,
    Greek,
    Chinese,
    Japanese,
    Korean,
    Arabic,
    Hebrew,
    Devanagari,
    Thai,
    Tamil,
    Emoji,
    Mixed
};

// Percent of the artists written in each script.
constexpr std::array<std::pair<Script, int>, 14> kScripts{{{Script::Latin, 65},
                                                           {Script::Accented, 10},
                                                           {Script::Cyrillic, 4},
                                                           {Script::Greek, 2},
                                                           {Script::Chinese, 2},
                                                           {Script::Japanese, 2},
                                                           {Script::Korean, 1},
                                                           {Script::Arabic, 3},
                                                           {Script::Hebrew, 2},
                                                           {Script::Devanagari, 1},
                                                           {Script::Thai, 1},
                                                           {Script::Tamil, 1},
                                                           {Script::Emoji, 3},
                                                           {Script::Mixed, 3}}};

// Small, fast and good enough for made-up names: each artist's name comes from its rank alone.
struct SplitMix {
    // The whole of the generator: two copies with equal state give the same draws.
    std::uint64_t state;
    std::uint64_t next() {
        // The state moves by a fixed odd step, wrapping at 64 bits, and the mixing below works on
        // a copy. Neighbouring seeds such as ranks 11 and 12 therefore still give unrelated draws.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above 0, as the remainder by zero is undefined.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // The list must not be empty. The view returned points into the list's own text, so nothing is
    // copied.
    std::string_view pick(List list) { return list.begin()[below(int(list.size()))]; }
};

std::string capitalised(std::string s) {
    // Only an ASCII first letter changes: "bjö" becomes "Bjö", while "øy" stays as it is, because
    // its first byte is part of a longer character.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') {
        s[0] = char(s[0] - 'a' + 'A');
    }
    return s;
}

std::string joined(SplitMix& r, List parts, int fewest, int most) {
    std::string s;
    // Both ends are included: 2 and 4 give 2 + below(3), so 2, 3 or 4 parts. The same part may be
    // drawn more than once.
    const int n = fewest + r.below(most - fewest + 1);
    for (int i = 0; i < n; ++i) {
        s += r.pick(parts);
    }
    return s;
}

// Joins the parts with single spaces, leaving out empty ones. A braced list is evaluated in
// order, so the draws that make the parts are made in the same order by every compiler.
std::string spaced(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& part : parts) {
        // The space goes in only between two texts that are not empty, so {"", "Black", "Horses"}
        // gives "Black Horses" with no leading space.
        if (!s.empty() && !part.empty()) {
            s += ' ';
        }
        s += part;
    }
    return s;
}

std::string picked(SplitMix& r, List list) {
    return std::string(r.pick(list));
}

std::string latinName(SplitMix& r, List syllables) {
    // One name in three is made of whole English words and ignores syllables, so an Accented
    // artist can also have a plain ASCII name.
    switch (r.below(3)) {
    case 0:
        return spaced(
            {std::string(r.below(2) ? "The" : ""), picked(r, kAdjectives), picked(r, kNouns)});
    case 1:
        return spaced(
            {capitalised(joined(r, syllables, 2, 3)), capitalised(joined(r, syllables, 2, 4))});
    default:
        return capitalised(joined(r, syllables, 2, 4));
    }
}

std::string scriptName(SplitMix& r, Script script) {
    switch (script) {
    case Script::Latin:
        return latinName(r, kLatinSyllables);
    case Script::Accented:
        return latinName(r, kAccentedSyllables);
    case Script::Cyrillic:
        return spaced({joined(r, kCyrillic, 2, 3), joined(r, kCyrillic, 2, 4)});
    case Script::Greek:
        return spaced({joined(r, kGreek, 2, 4), joined(r, kGreek, 2, 3)});
    case Script::Chinese:
        return joined(r, kHanzi, 2, 4);
    case Script::Japanese:
        return joined(r, kKatakana, 3, 7);
    case Script::Korean:
        // Half the names get a second part; for the rest the empty string makes spaced leave out
        // the space too.
        return spaced(
            {joined(r, kHangul, 2, 3), r.below(2) ? joined(r, kHangul, 2, 3) : std::string()});
    case Script::Arabic:
        return spaced({joined(r, kArabic, 1, 3), joined(r, kArabic, 2, 3)});
    case Script::Hebrew:
        return spaced({joined(r, kHebrew, 2, 3), joined(r, kHebrew, 1, 3)});
    case Script::Devanagari:
        return spaced({joined(r, kDevanagari, 2, 4), joined(r, kDevanagari, 1, 3)});
    case Script::Thai:
        return spaced({joined(r, kThai, 2, 3), joined(r, kThai, 1, 3)});
    case Script::Tamil:
        return spaced({joined(r, kTamil, 2, 4), joined(r, kTamil, 1, 2)});
    case Script::Emoji:
        // This draw settles whether the emoji follows the name or leads it.
        if (r.below(2)) {
            return spaced({latinName(r, kLatinSyllables), picked(r, kEmoji)});
        }
        return spaced({picked(r, kEmoji), latinName(r, kLatinSyllables)});
    case Script::Mixed:
        return spaced({latinName(r, kLatinSyllables),
                       r.below(2) ? joined(r, kArabic, 2, 3) : joined(r, kHanzi, 2, 3)});
    }
    // Reached only with a value outside the enumerators, since each case returns.
    return {};
}

// The script is kept with the name because make and title choose by it: capitals for Latin only,
// and titles in the artist's own script.
struct Artist {
    std::string name;
    Script script;
};

// How common each of the catalogue's media is (percent), by name; those not named are rare.
int mediaWeight(const QString& medium) {
    // These are relative weights, not strict percentages: weightedMedium divides by their real
    // total, so the list need not add up to 100.
    static const std::pair<const char*, int> weights[] = {
        {"Compact Disc", 45}, {"Vinyl", 30},      {"Cassette", 12},   {"MiniDisc", 4},
        {"DAT", 2},           {"Eight Track", 2}, {"Reel-To-Reel", 1}};
    for (const auto& [name, weight] : weights) {
        if (medium == QLatin1String(name)) {
            return weight;
        }
    }
    // The weight is 1 and not 0, so a medium missing from the table can still be drawn.
    return 1;
}

// The constructor builds the pool of artists and its popularity table once; make then draws each
// album from them. Apart from the first album, the index plays no part: what an album holds
// depends on how many draws rng_ has made before it, so albums must be made in order from 0.
class LongTailRows : public RowMaker {
public:
    LongTailRows(std::uint32_t seed, std::int64_t count) : rng_(seed) {
        // media_ and mediaWeights_ are filled together so that one index serves both.
        for (const QString& m : mediaTypes()) {
            media_.push_back(m.toStdString());
            mediaWeights_.push_back(mediaWeight(m));
        }
        for (const QString& m : musicTypes()) {
            music_.push_back(m.toStdString());
        }
        // Zipf-Mandelbrot popularity, weight 1 / (rank + 5): a soft head, a long tail.
        const std::int64_t pool = std::max<std::int64_t>(200, count / 10);
        // The pool is a tenth of count but at least 200: 1,000 albums still get 200 artists,
        // 1,000,000 get 100,000.
        cumulative_.reserve(std::size_t(pool));
        artists_.reserve(std::size_t(pool));
        double total = 0;
        // Running sums of the weights: rank 1 adds 1/6 and rank 2 adds 1/7, so the table starts
        // 0.167, 0.310. Ranks start at 1, one above the index in both vectors.
        for (std::int64_t rank = 1; rank <= pool; ++rank) {
            total += 1.0 / double(rank + 5);
            cumulative_.push_back(total);
            // The product is taken before the XOR. A name depends on rank and seed but not on the
            // pool's size, so a larger catalogue with the same seed begins with the same artists.
            SplitMix r{std::uint64_t(rank) * 0x2545F4914F6CDD1DULL ^ seed};
            // The most common few are plain Latin, so the first album's artist is too.
            Script script = Script::Latin;
            if (rank > 10) {
                int roll = r.below(100);
                for (const auto& [s, percent] : kScripts) {
                    // Takes the shares off the roll until it drops below zero: 70 less 65 leaves
                    // 5, and 5 less 10 is below zero, so Accented. The shares add up to 100 and
                    // the roll is at most 99, so one script is always met.
                    if ((roll -= percent) < 0) {
                        script = s;
                        break;
                    }
                }
            }
            std::string name = scriptName(r, script);
            cutToCodePoints(name, 30);
            // Names are not checked for duplicates, so two ranks may share one.
            artists_.push_back({std::move(name), script});
        }
        // Dividing by the total turns the sums into a scale that ends at exactly 1, which
        // drawArtist searches with a number from 0 to 1.
        for (double& c : cumulative_) {
            c /= total;
        }
    }

    void make(std::int64_t index, GeneratedRow& row) override {
        // Album 0 takes the artist of rank 1 without a draw.
        const Artist& artist = index == 0 ? artists_.front() : drawArtist();
        row.artist = artist.name;
        // Some albums were typed in capitals (ASCII artists only, as an old keyboard would).
        if (artist.script == Script::Latin && chance(1)) {
            // Changes the row's copy, so the artist's other albums keep the usual spelling.
            for (char& c : row.artist) {
                c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            }
        }
        row.title = title(artist.script);
        row.hasLabel = chance(88);
        // A field left out keeps whatever text the row held before, so a reader of the row must go
        // by the flag and not by the text.
        if (row.hasLabel) {
            row.label = label();
        }
        row.media = weightedMedium();
        // Every music type is equally likely, unlike the media. The list must not be empty, or the
        // upper bound would be -1.
        row.music = music_[std::size_t(between(0, int(music_.size()) - 1))];
        row.hasValue = chance(70);
        if (row.hasValue) {
            // Most albums cost a few dollars, some a great deal.
            const double dollars =
                std::min(9999.0, std::exp(std::normal_distribution<double>(2.6, 0.8)(rng_)));
            char text[16];
            // The normal draw is an exponent: its mean of 2.6 gives about 13.46, so "$13" with
            // cents drawn apart. The cap keeps the longest text at "$9999.99", well inside the 16
            // bytes.
            std::snprintf(text, sizeof text, "$%d.%02d", int(dollars), between(0, 99));
            row.value = text;
        }
        row.hasYear = chance(85);
        if (row.hasYear) {
            // Years centre on 1988 with a spread of 16; the clamp moves the outliers to 1920 or
            // 2026 instead of drawing again.
            row.year =
                std::clamp(int(std::normal_distribution<double>(1988, 16)(rng_)), 1920, 2026);
        }
        row.hasDate = chance(60);
        if (row.hasDate) {
            char text[16];
            // Days stop at 28 so that the date exists in every month, and the zero padding makes
            // the texts sort in date order.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", between(1975, 2026), between(1, 12),
                          between(1, 28));
            row.date = text;
        }
        notes(row);
    }

private:
    // Both ends are included, and low must not exceed high. The distribution is built anew for
    // each call, so only rng_ carries over from draw to draw.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // For 88, the draws 0 to 87 of 0 to 99 count as true.
    bool chance(int percent) { return between(0, 99) < percent; }

    const Artist& drawArtist() {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        // Finds the first sum not below u by binary search. In a pool of 200 the table starts at
        // about 0.046 and 0.086, so u = 0.06 gives the second artist. The min below keeps the
        // index inside the pool whatever the rounding.
        const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
        return artists_[std::min<std::size_t>(std::size_t(at - cumulative_.begin()),
                                              artists_.size() - 1)];
    }

    const std::string& weightedMedium() {
        int total = 0;
        for (const int w : mediaWeights_) {
            total += w;
        }
        // The roll runs from 0 to total - 1. With weights 45, 30 and 12 in front, a roll of 80
        // goes to 35, then 5, then -7, and picks the third medium.
        int roll = between(0, total - 1);
        for (std::size_t i = 0; i < media_.size(); ++i) {
            if ((roll -= mediaWeights_[i]) < 0) {
                return media_[i];
            }
        }
        // The roll is below the total, so the loop has already returned when the list has entries;
        // this satisfies the compiler.
        return media_.back();
    }

    std::string title(Script script) {
        // One draw from rng_ seeds a generator for this title alone, so however many words it
        // takes, the later fields of the album do not shift.
        SplitMix r{rng_()};
        std::string t;
        if (script == Script::Latin || script == Script::Accented || script == Script::Emoji ||
            script == Script::Mixed || r.below(3) == 0) {
            const int words = 1 + r.below(5);
            for (int i = 0; i < words; ++i) {
                std::string word = picked(r, kWords);
                // The first word is always capitalised and uses no draw for it; each later word
                // has an even chance. t is moved into the list and then assigned the result, so
                // the moved-from text is not read.
                t = spaced({std::move(t), i == 0 || r.below(2) ? capitalised(word) : word});
            }
            // One such title in ten ends in a number from 1 to 12.
            if (r.below(10) == 0) {
                t = spaced({std::move(t), std::to_string(1 + r.below(12))});
            }
        } else {
            // Two in three titles of the other scripts are built like an artist's name in that
            // script.
            t = scriptName(r, script);
        }
        cutToCodePoints(t, 40);
        return t;
    }

    // The lowest of three draws is the label's number: 0 comes up about once in 100 albums, 299
    // once in 27 million. The number alone seeds the spelling, so it gives the same label on every
    // album and with any catalogue seed.
    std::string label() {
        // Of 300 labels, the first few put out many more albums than the last.
        SplitMix r{std::uint64_t(std::min({between(0, 299), between(0, 299), between(0, 299)})) +
                   77};
        std::string l = picked(r, kLabelWords);
        if (r.below(2)) {
            l = spaced({std::move(l), picked(r, kLabelWords)});
        }
        // Two labels in three get a kind, as below(3) is zero only once in three.
        if (r.below(3)) {
            l = spaced({std::move(l), picked(r, kLabelKinds)});
        }
        cutToCodePoints(l, 40);
        return l;
    }

    void notes(GeneratedRow& row) {
        // One roll picks the form: 0 to 61 NULL, 62 to 69 an empty text, 70 to 89 one phrase, 90
        // to 96 several lines, 97 to 99 a long text.
        const int roll = between(0, 99);
        row.hasNotes = roll >= 62;
        // Cleared before the early return, so that a reused row does not carry the last album's
        // notes into an empty one.
        row.notes.clear();
        if (roll < 70) {
            return; // NULL, or an empty text another tool left
        }
        SplitMix r{rng_()};
        if (roll < 90) {
            row.notes = r.pick(kPhrases);
        } else if (roll < 97) {
            // Two to five lines. Five of the longest phrase, 37 characters, with four line breaks
            // make 189, so the cut at the end does not touch this form.
            const int lines = 2 + r.below(4);
            for (int i = 0; i < lines; ++i) {
                if (i > 0) {
                    row.notes += '\n';
                }
                row.notes += r.pick(kPhrases);
            }
        } else {
            // The target is 200 to 255 characters. Whole phrases are added until it is reached, so
            // the text can run past it, and the cut below holds it to 255.
            const std::size_t length = std::size_t(200 + r.below(56));
            while (codePoints(row.notes) < length) {
                row.notes = spaced({std::move(row.notes), picked(r, kPhrases)});
                if (r.below(4) == 0) {
                    // Any artist of the pool is equally likely here, whatever the popularity. This
                    // can bring other scripts into the notes, which is why the loop counts code
                    // points.
                    row.notes = spaced({std::move(row.notes),
                                        artists_[std::size_t(r.below(int(artists_.size())))].name});
                }
            }
        }
        cutToCodePoints(row.notes, 255);
    }

    // Shared by every draw for an album; adding, removing or moving a draw changes all the albums
    // after it.
    std::mt19937_64 rng_;
    // The catalogue's own pick lists.
    std::vector<std::string> media_, music_;
    std::vector<int> mediaWeights_;
    // Ascending, one entry for each artist at the same index; drawArtist's binary search relies on
    // that order.
    std::vector<double> cumulative_;
    // In order of rank, commonest first, and never empty, as the pool has at least 200.
    std::vector<Artist> artists_;
};

} // namespace

// count only sizes the pool: make does not check the index against it, and a count of 0 still
// gives 200 artists.
std::unique_ptr<RowMaker> makeLongTailRows(std::uint32_t seed, std::int64_t count) {
    return std::make_unique<LongTailRows>(seed, count);
}

} // namespace cw::bench
