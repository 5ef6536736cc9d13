#include "store/general_collation.h"

#include "store/sqlite_database.h"
#include "store/utf8_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

namespace {

// Folded code points of a field, on the stack for any text a field holds.
class FoldedText {
public:
    FoldedText(const char* text, int length) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        const unsigned char* const end = p + length;
        while (p < end) {
            const char32_t c = *p < 0x80 ? kAsciiFold[*p++] : foldCodePoint(decodeUtf8(p, end));
            if (size_ < kInline) {
                inline_[size_] = c;
            } else {
                if (heap_.empty()) {
                    heap_.assign(inline_.begin(), inline_.end());
                }
                heap_.push_back(c);
            }
            ++size_;
        }
    }
    const char32_t* data() const { return heap_.empty() ? inline_.data() : heap_.data(); }
    std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kInline = 256;
    std::array<char32_t, kInline> inline_;
    std::vector<char32_t> heap_;
    std::size_t size_ = 0;
};

bool isAscii(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) & 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool containsGeneralText(const char* text, int length, const char* term, int termLength) noexcept {
    if (termLength == 0) {
        return true;
    }
    // No letter outside ASCII folds into ASCII but the Kelvin sign and the long s, both
    // outside ASCII themselves, so ASCII on both sides compares by table.
    if (isAscii(text, length) && isAscii(term, termLength)) {
        const auto* t = reinterpret_cast<const unsigned char*>(text);
        const auto* n = reinterpret_cast<const unsigned char*>(term);
        const unsigned char first = kAsciiFold[n[0]];
        for (int i = 0; i + termLength <= length; ++i) {
            if (kAsciiFold[t[i]] != first) {
                continue;
            }
            int j = 1;
            while (j < termLength && kAsciiFold[t[i + j]] == kAsciiFold[n[j]]) {
                ++j;
            }
            if (j == termLength) {
                return true;
            }
        }
        return false;
    }
    try {
        const FoldedText folded(text, length);
        const FoldedText wanted(term, termLength);
        return std::search(folded.data(), folded.data() + folded.size(), wanted.data(),
                           wanted.data() + wanted.size()) != folded.data() + folded.size();
    } catch (...) {
        return false; // out of memory on a text far beyond any field's size
    }
}

void registerGeneralCollation(Database& db) {
    db.registerCollation(kGeneralCollation, &compareGeneralText);
    db.registerTextPredicate(kGeneralContains, &containsGeneralText);
}

} // namespace cw
