#include "store/report_collation.h"

#include "store/sqlite_database.h"
#include "store/utf8_fold.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>

namespace cw {
namespace {

char32_t asciiFold(char32_t c) {
    return kAsciiFold[c];
}

// The folded letter without its accents: the first character of the canonical decomposition,
// taken down to the end ("ǖ" to "ü" to "u").
char32_t baseLetterOf(char32_t cp) {
    char32_t c = foldCodePoint(cp);
    for (int depth = 0;
         depth < 4 && c < kMalformedBase && QChar::decompositionTag(c) == QChar::Canonical;
         ++depth) {
        const QString d = QChar::decomposition(c);
        if (d.isEmpty()) {
            break;
        }
        c = foldCodePoint(d.at(0).isHighSurrogate() && d.size() > 1
                              ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                              : char32_t(d.at(0).unicode()));
    }
    return c;
}

// The Latin letters with accents are common in artists' names, so their base letters are
// looked up, not decomposed each time.
constexpr char32_t kTableEnd = 0x250;
char32_t baseLetter(char32_t cp) {
    if (cp < 0x80) {
        return asciiFold(cp);
    }
    if (cp < kTableEnd) {
        static const std::array<char32_t, kTableEnd> table = [] {
            std::array<char32_t, kTableEnd> t{};
            for (char32_t c = 0; c < kTableEnd; ++c) {
                t.at(c) = baseLetterOf(c);
            }
            return t;
        }();
        return table.at(cp);
    }
    return baseLetterOf(cp);
}

template <bool Letters> int compareLevel(QByteArrayView a, QByteArrayView b) {
    auto pa = reinterpret_cast<const unsigned char*>(a.data());
    auto pb = reinterpret_cast<const unsigned char*>(b.data());
    const auto ea = pa + a.size();
    const auto eb = pb + b.size();
    while (pa < ea && pb < eb) {
        char32_t ca;
        char32_t cb;
        if (*pa < 0x80 && *pb < 0x80) {
            ca = asciiFold(*pa++);
            cb = asciiFold(*pb++);
        } else if (Letters) {
            ca = baseLetter(decodeUtf8(pa, ea));
            cb = baseLetter(decodeUtf8(pb, eb));
        } else {
            ca = foldCodePoint(decodeUtf8(pa, ea));
            cb = foldCodePoint(decodeUtf8(pb, eb));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (pa < ea) {
        return 1;
    }
    return pb < eb ? -1 : 0;
}

int collate(const char* a, int na, const char* b, int nb) noexcept {
    return compareReportText(QByteArrayView(a, na), QByteArrayView(b, nb));
}

bool isContinuation(QByteArrayView text, qsizetype at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

} // namespace

int compareReportText(QByteArrayView a, QByteArrayView b) {
    // Sorting compares many texts that begin alike ("Black Horses 223", "Black Horses 28"):
    // identical bytes are identical at both levels, so they are stepped over at once, back to
    // a place where both texts start a character. A character never takes in a byte that is
    // not a continuation byte, so where neither text has one, both read the same characters
    // up to there; looking at one text only would make the order depend on which is longer.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && a[same] == b[same]) {
        ++same;
    }
    if (same == a.size() && same == b.size()) {
        return 0;
    }
    while (same > 0 && (isContinuation(a, same) || isContinuation(b, same))) {
        --same;
    }
    a = a.sliced(same);
    b = b.sliced(same);
    const int letters = compareLevel<true>(a, b);
    return letters != 0 ? letters : compareLevel<false>(a, b);
}

void registerReportCollation(Database& db) {
    db.registerCollation(kReportCollation, &collate);
}

} // namespace cw
