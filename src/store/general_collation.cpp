#include "store/general_collation.h"

#include "store/sqlite_database.h"
#include "store/utf8_fold.h"

#include <cstdint>

namespace cw {
namespace {

int sign(std::int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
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
        const char32_t fa = foldCodePoint(decodeUtf8(a, endA));
        const char32_t fb = foldCodePoint(decodeUtf8(b, endB));
        if (fa != fb) {
            return fa < fb ? -1 : 1;
        }
    }
    return sign(std::int64_t(endA - a) - std::int64_t(endB - b));
}

void registerGeneralCollation(Database& db) {
    db.registerCollation(kGeneralCollation, &compareGeneralText);
}

} // namespace cw
