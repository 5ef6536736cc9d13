#pragma once

#include <QChar>
#include <array>

namespace cw {

// Reading UTF-8 text one code point at a time and folding its case, for the catalogue's text
// orders (Find's equality and the reports' sorting), which compare bytes straight from SQLite.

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
inline constexpr std::array<unsigned char, 128> kAsciiFold = makeAsciiFold();

// Decodes one code point at p (p < end) and advances p. Overlong forms, surrogates and values
// beyond U+10FFFF count as malformed, one byte at a time.
inline char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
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

inline char32_t foldCodePoint(char32_t cp) {
    if (cp < 0x80) {
        return kAsciiFold[cp];
    }
    if (cp >= kMalformedBase) {
        return cp;
    }
    return QChar::toCaseFolded(cp);
}

} // namespace cw
