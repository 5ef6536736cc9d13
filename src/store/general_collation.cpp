#include "general_collation.h"

#include "db_error.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <sqlite3.h>

namespace cw {
namespace {

// Bytes that are not well-formed UTF-8 are given values above every code point, one per byte,
// so two different malformed texts never compare equal.
constexpr char32_t kMalformedBase = 0x110000;

constexpr std::array<unsigned char, 128> makeAsciiFold() {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 128; ++c) {
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return t;
}
constexpr std::array<unsigned char, 128> kAsciiFold = makeAsciiFold();

// Decodes one code point at p (p < end) and advances p. Overlong forms, surrogates and values
// beyond U+10FFFF count as malformed, one byte at a time.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++p;
        return kMalformedBase + b0;
    }
    if (end - p <= extra) {
        ++p;
        return kMalformedBase + b0;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = p[i];
        if ((b & 0xC0) != 0x80) {
            ++p;
            return kMalformedBase + b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return kMalformedBase + b0;
    }
    p += extra + 1;
    return cp;
}

char32_t fold(char32_t cp) {
    if (cp < 0x80) {
        return kAsciiFold[cp];
    }
    if (cp >= kMalformedBase) {
        return cp;
    }
    return QChar::toCaseFolded(cp);
}

int sign(std::int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareGeneral(void* /*unused*/, int lengthA, const void* textA, int lengthB,
                   const void* textB) {
    return compareGeneralText(static_cast<const char*>(textA), lengthA,
                              static_cast<const char*>(textB), lengthB);
}

} // namespace

int compareGeneralText(const char* textA, int lengthA, const char* textB, int lengthB) noexcept {
    const auto* a = reinterpret_cast<const unsigned char*>(textA);
    const auto* b = reinterpret_cast<const unsigned char*>(textB);
    const unsigned char* const endA = a + lengthA;
    const unsigned char* const endB = b + lengthB;
    // Fast path: while both sides are ASCII, fold by table and stop at the first difference.
    while (a < endA && b < endB) {
        const unsigned char ca = *a;
        const unsigned char cb = *b;
        if ((ca | cb) & 0x80) {
            break;
        }
        if (ca != cb) {
            const int fa = kAsciiFold[ca];
            const int fb = kAsciiFold[cb];
            if (fa != fb) {
                return fa - fb;
            }
        }
        ++a;
        ++b;
    }
    // Either side has reached a non-ASCII byte (which may fold to ASCII, as the Kelvin sign
    // does) or its end: compare folded code points from here on.
    while (a < endA && b < endB) {
        const char32_t fa = fold(decodeUtf8(a, endA));
        const char32_t fb = fold(decodeUtf8(b, endB));
        if (fa != fb) {
            return fa < fb ? -1 : 1;
        }
    }
    return sign(std::int64_t(endA - a) - std::int64_t(endB - b));
}

void registerGeneralCollation(sqlite3* db) {
    const int rc = sqlite3_create_collation_v2(db, kGeneralCollation, SQLITE_UTF8, nullptr,
                                               &compareGeneral, nullptr);
    if (rc != SQLITE_OK) {
        const char* file = sqlite3_db_filename(db, "main");
        throw DbError(rc, QStringLiteral("Cannot open \"%1\": its text order cannot be set up "
                                         "(%2).")
                              .arg(QString::fromUtf8(file ? file : ""),
                                   QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace cw
