/*
 * Tallies the albums of a key range in one scan and joins the tallies of separate ranges.
 * tallyRange files each row under its media, music type, year and purchase month, sums its value,
 * and passes fingerprints of artist and label to counters the caller supplies. Media and music
 * types are grouped by foldedFingerprint, so spellings that fold alike share one group. Each group
 * keeps one spelling to show, and RangeTally::merge takes it from the side with the lower first
 * key. The date helpers at the end turn ISO text into a month number and a day number into ISO
 * text.
 */
#include "store/statistics_tally.h"

#include "store/bit_mix.h"
#include "store/collection_statistics.h"
#include "store/sqlite_database.h"
#include "store/utf8_fold.h"
#include "store/value_number.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace cw {
namespace {

// tallyRange reads these columns by position, 0 to 7, so their order must match it. BETWEEN
// includes both ends: ranges that share a key would count that album twice.
constexpr char kRowsSql[] =
    "SELECT Alblum_ID, MediaType, MusicType, YearRecorded, DatePurchased, Value, Artist, Label "
    "FROM Alblums WHERE Alblum_ID BETWEEN ?1 AND ?2";
constexpr int kCancelCheckRows = 1024;
// Values in other forms are parsed once a range, up to this many; beyond, each as it comes.
constexpr std::size_t kValueCacheLimit = 1024;
// The day number dayIsoText takes for 1970-01-01; subtracting it gives the days civilFromDays
// expects.
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kLowestYear = -32768;
constexpr std::int64_t kHighestYear = 32767;

// 1970-01-01 plus z days as a proleptic Gregorian date (H. Hinnant's algorithm).
void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) noexcept {
    // Moves the origin to 0000-03-01. With years that begin in March, the leap day comes last and
    // does not shift the months before it.
    z += 719468;
    // Rounds down for negative days too: z = -1 gives era -1, where plain division would give 0
    // and make doe wrap round.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so mp 10 and 11 are January and February of the next calendar year;
    // the last line adds that year. For day 0, doy is 306 and mp is 10, giving 1970-01-01.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// is_transparent, together with std::equal_to<>, lets the cache be searched by string_view, so a
// hit builds no std::string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// Plain numbers skip the cache. Texts that are no number are cached as well, as an empty optional,
// so they are not parsed again. The locale is held by reference and must outlive the reader.
class ValueReader {
public:
    explicit ValueReader(const QLocale& locale) : locale_(locale) {}
    std::optional<double> read(QByteArrayView text) {
        if (const auto plain = readPlainValueNumber(text)) {
            return plain;
        }
        const std::string_view key(text.data(), std::size_t(text.size()));
        const auto found = cache_.find(key);
        if (found != cache_.end()) {
            return found->second;
        }
        const std::optional<double> number = readValueNumber(text, locale_);
        if (cache_.size() < kValueCacheLimit) {
            cache_.emplace(std::string(key), number);
        }
        return number;
    }

private:
    const QLocale& locale_;
    std::unordered_map<std::string, std::optional<double>, TextHash, std::equal_to<>> cache_;
};

SmallGroup& groupFor(std::unordered_map<std::uint64_t, SmallGroup>& groups, QByteArrayView text) {
    SmallGroup& g = groups[foldedFingerprint(text)];
    // A count of zero marks a group just created, so the first spelling stays as its text. The
    // caller must add its row before the next lookup, or another spelling would replace it.
    if (g.count.albums == 0) {
        g.text = text.toByteArray();
    }
    return g;
}

// The spellings seen last and their groups: types have few values, so most rows find theirs
// here by comparing bytes, without folding. A spelling's length and end bytes are compared
// first, so a row compares the bytes of one spelling, not of every one before its own.
class RecentGroups {
public:
    explicit RecentGroups(std::unordered_map<std::uint64_t, SmallGroup>& groups)
        : groups_(groups) {}
    SmallGroup& find(QByteArrayView text) {
        const std::uint64_t key = quickKey(text);
        for (const Recent& r : recent_) {
            if (r.key == key && // the same length, so the bytes can be compared
                std::memcmp(r.spelling.constData(), text.data(), std::size_t(text.size())) == 0) {
                return *r.group;
            }
        }
        SmallGroup& g = groupFor(groups_, text);
        // Once the list is full nothing is replaced; further spellings go through groupFor each
        // time. Spellings that fold alike have separate entries pointing to the same group.
        if (recent_.size() < kRecent) {
            recent_.push_back({key, text.toByteArray(), &g}); // map nodes stay where they are
        }
        return g;
    }

private:
    static constexpr std::size_t kRecent = 32;
    struct Recent {
        std::uint64_t key;
        QByteArray spelling;
        SmallGroup* group;
    };
    // The length sits above the two end bytes, so equal keys mean equal lengths, which the memcmp
    // in find relies on. "CD" gives 0x24344.
    static std::uint64_t quickKey(QByteArrayView t) {
        return t.isEmpty()
                   ? 0
                   : (std::uint64_t(t.size()) << 16) |
                         (std::uint64_t(std::uint8_t(t.front())) << 8) | std::uint8_t(t.back());
    }
    std::unordered_map<std::uint64_t, SmallGroup>& groups_;
    std::vector<Recent> recent_;
};

void mergeGroups(std::unordered_map<std::uint64_t, SmallGroup>& into,
                 const std::unordered_map<std::uint64_t, SmallGroup>& from) {
    for (const auto& [fingerprint, group] : from) {
        SmallGroup& g = into[fingerprint];
        // Must come before count.merge, which lowers firstKey and would hide which side had the
        // earlier album.
        if (g.count.albums == 0 || group.count.firstKey < g.count.firstKey) {
            g.text = group.text;
        }
        g.count.merge(group.count);
        g.value.merge(group.value);
    }
}

} // namespace

// FNV-1a taken over folded code points instead of bytes, so texts differing only in what folding
// removes get the same number. Groups are keyed by this number alone, without comparing texts.
std::uint64_t foldedFingerprint(QByteArrayView utf8) noexcept {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end) {
        char32_t cp;
        if (*p < 0x80) {
            cp = kAsciiFold[*p++];
        } else {
            cp = foldCodePoint(decodeUtf8(p, end));
        }
        h = (h ^ std::uint64_t(cp)) * kPrime;
    }
    h = mixBits(h);
    // Zero is never returned; a hash of 0 becomes 1.
    return h == 0 ? 1 : h;
}

void KeyedCount::merge(const KeyedCount& other) {
    // An empty count has no first key worth comparing, so it must not lower this one. Merging 3
    // albums from key 4 into 2 from key 7 gives 5 from key 4.
    if (other.albums == 0) {
        return;
    }
    if (albums == 0 || other.firstKey < firstKey) {
        firstKey = other.firstKey;
    }
    albums += other.albums;
}

void RangeTally::merge(const RangeTally& o) {
    albums += o.albums;
    value.merge(o.value);
    mergeGroups(media, o.media);
    noMedia.merge(o.noMedia);
    noMediaValue.merge(o.noMediaValue);
    mergeGroups(music, o.music);
    noMusic.merge(o.noMusic);
    years.merge(o.years);
    noYear.merge(o.noYear);
    months.merge(o.months);
    noDate.merge(o.noDate);
    noArtist.merge(o.noArtist);
    noLabel.merge(o.noLabel);
}

// Adds to whatever tally already holds. When cancelled it throws CountCancelled, leaving the rows
// counted so far in tally.
void tallyRange(Database& db, const KeyRange& range, const KeyPieces& pieces, RangeTally& tally,
                FingerprintCounts& artists, FingerprintCounts& labels, const QLocale& locale,
                const std::atomic<bool>* cancel) {
    Statement s = db.prepare(kRowsSql);
    ResetOnExit reset(s);
    s.bind(1, range.low).bind(2, range.high);
    FingerprintCounts::Batch artistBatch(artists);
    FingerprintCounts::Batch labelBatch(labels);
    ValueReader values(locale);
    RecentGroups media(tally.media);
    RecentGroups music(tally.music);
    auto stopIfCancelled = [cancel] {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            throw CountCancelled{};
        }
    };
    stopIfCancelled();
    int sinceCheck = 0;
    while (s.step()) {
        if (++sinceCheck == kCancelCheckRows) {
            sinceCheck = 0;
            stopIfCancelled();
        }
        const std::int64_t key = s.columnInt64(0);
        ++tally.albums;

        const QByteArrayView valueText = s.columnUtf8(5);
        // Stays all zero when the value is empty, so merging it into a group below changes
        // nothing. Text that is no number counts as an album but not in numbers or sum.
        ValueTally one;
        if (!valueText.isEmpty()) {
            one.albums = 1;
            if (const auto number = values.read(valueText)) {
                one.numbers = 1;
                one.sum = *number;
            }
            tally.value.merge(one);
        }

        const QByteArrayView mediaText = s.columnUtf8(1);
        if (mediaText.isEmpty()) {
            tally.noMedia.add(key);
            tally.noMediaValue.merge(one);
        } else {
            SmallGroup& g = media.find(mediaText);
            g.count.add(key);
            g.value.merge(one);
        }
        const QByteArrayView musicText = s.columnUtf8(2);
        if (musicText.isEmpty()) {
            tally.noMusic.add(key);
        } else {
            music.find(musicText).count.add(key);
        }

        // The type is tested again below because 0 is also a real year: a stored 0 is counted
        // under 0, while NULL or 40000 goes to noYear.
        const std::int64_t year = s.columnType(3) == ColumnInteger ? s.columnInt64(3) : 0;
        // A year is what the catalogue takes: a whole number of 16 bits.
        if (s.columnType(3) == ColumnInteger && year >= kLowestYear && year <= kHighestYear) {
            tally.years[int(year)].add(key);
        } else {
            tally.noYear.add(key);
        }

        const auto month =
            s.columnType(4) == ColumnText ? isoDateMonth(s.columnUtf8(4)) : std::optional<int>();
        if (month) {
            tally.months[*month].add(key);
        } else {
            tally.noDate.add(key);
        }

        const std::uint16_t piece = pieces.pieceOf(key);
        const QByteArrayView artist = s.columnUtf8(6);
        if (artist.isEmpty()) {
            tally.noArtist.add(key);
        } else {
            artistBatch.add(foldedFingerprint(artist), piece);
        }
        const QByteArrayView label = s.columnUtf8(7);
        if (label.isEmpty()) {
            tally.noLabel.add(key);
        } else {
            labelBatch.add(foldedFingerprint(label), piece);
        }
    }
}

void KeyedCounts::merge(const KeyedCounts& other) {
    // Slots are paired by index, so both objects must start at the same first_.
    for (std::size_t i = 0; i < flat_.size(); ++i) {
        flat_[i].merge(other.flat_[i]);
    }
    for (const auto& [n, count] : other.others_) {
        others_[n].merge(count);
    }
}

std::vector<std::pair<int, KeyedCount>> KeyedCounts::ascending() const {
    std::vector<std::pair<int, KeyedCount>> out(others_.begin(), others_.end());
    for (std::size_t i = 0; i < flat_.size(); ++i) {
        if (flat_[i].albums > 0) {
            out.emplace_back(first_ + int(i), flat_[i]);
        }
    }
    // Flat slots were appended after the others, whose numbers may lie on either side of them, so
    // only the sort gives the order.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Gives months counted from year 0, so consecutive months are consecutive numbers: 1999-05-17
// gives 1999 * 12 + 4 = 23992. Days that do not exist, such as 1900-02-29, give nothing.
std::optional<int> isoDateMonth(QByteArrayView t) noexcept {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') {
        return std::nullopt;
    }
    auto digits = [&](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9') {
                return false;
            }
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y = 0;
    int m = 0;
    int d = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d) || m < 1 || m > 12 || d < 1) {
        return std::nullopt;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Safe to index only because m was checked to be 1 to 12 above.
    const int last = kDays[m - 1] + (m == 2 && isLeap(y) ? 1 : 0);
    if (d > last) {
        return std::nullopt;
    }
    return y * 12 + m - 1;
}

QByteArray dayIsoText(std::int64_t day) {
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(day - kUnixEpochJulianDay, y, m, d);
    char text[32]; // room for any int year, so the text is never cut
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    return QByteArray(text);
}

} // namespace cw
