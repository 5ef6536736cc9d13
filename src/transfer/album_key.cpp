#include "album_key.h"

#include "store/utf8_fold.h"

#include <QHashFunctions>

namespace cw {
namespace {

// Never in UTF-8: one ends a field, the other marks a malformed byte that follows it.
constexpr char kFieldEnd = char(0xFE);
constexpr char kMalformed = char(0xFF);

char* putUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Half full at most: a miss, the common case, then looks at two or three slots.
constexpr double kMaxLoad = 0.5;

// A slot in [0, capacity) from the key's high bits, for any capacity.
std::size_t scale(std::uint64_t hash, std::size_t capacity) {
    __extension__ using Wide = unsigned __int128;
    return std::size_t((Wide(hash) * Wide(capacity)) >> 64);
}

} // namespace

void appendFoldedText(std::string& out, QByteArrayView utf8) {
    // A folded code point takes at most four bytes, a malformed byte two: room for the worst.
    const std::size_t had = out.size();
    out.resize(had + std::size_t(utf8.size()) * 4);
    char* w = out.data() + had;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            *w++ = char(kAsciiFold[*p++]);
            continue;
        }
        const char32_t cp = foldCodePoint(decodeUtf8(p, end));
        if (cp >= kMalformedBase) {
            *w++ = kMalformed;
            *w++ = char(cp - kMalformedBase);
        } else {
            w = putUtf8(w, cp);
        }
    }
    out.resize(std::size_t(w - out.data()));
}

AlbumKey albumKey(QByteArrayView artist, QByteArrayView title, QByteArrayView label,
                  std::string& scratch) {
    scratch.clear();
    appendFoldedText(scratch, artist);
    scratch.push_back(kFieldEnd);
    appendFoldedText(scratch, title);
    scratch.push_back(kFieldEnd);
    appendFoldedText(scratch, label);
    AlbumKey key{qHashBits(scratch.data(), scratch.size(), 0x9E3779B97F4A7C15ull),
                 qHashBits(scratch.data(), scratch.size(), 0xC2B2AE3D27D4EB4Full)};
    if (key.a == 0 && key.b == 0) {
        key.b = 1; // the empty slot's mark
    }
    return key;
}

AlbumKey wholeAlbumKey(const std::array<QByteArrayView, 9>& fields, std::string& scratch) {
    scratch.clear();
    for (const QByteArrayView field : fields) {
        appendFoldedText(scratch, field);
        scratch.push_back(kFieldEnd);
    }
    // Other seeds than albumKey's, and one more field end than it ever has.
    AlbumKey key{qHashBits(scratch.data(), scratch.size(), 0xD6E8FEB86659FD93ull),
                 qHashBits(scratch.data(), scratch.size(), 0xA0761D6478BD642Full)};
    if (key.a == 0 && key.b == 0) {
        key.b = 1;
    }
    return key;
}

std::size_t AlbumKeySet::slotOf(const AlbumKey& key) const {
    std::size_t i = scale(key.a, slots_.size());
    while (!(slots_[i] == key) && !(slots_[i].a == 0 && slots_[i].b == 0)) {
        i = i + 1 == slots_.size() ? 0 : i + 1;
    }
    return i;
}

void AlbumKeySet::rehash(std::size_t capacity) {
    std::vector<AlbumKey> old;
    old.swap(slots_);
    slots_.assign(capacity, AlbumKey{});
    for (const AlbumKey& k : old) {
        if (k.a != 0 || k.b != 0) {
            slots_[slotOf(k)] = k;
        }
    }
}

void AlbumKeySet::reserve(std::size_t count) {
    const auto wanted = std::size_t(double(count) / kMaxLoad) + 16;
    if (wanted > slots_.size()) {
        rehash(wanted);
    }
}

bool AlbumKeySet::insert(AlbumKey key) {
    if (double(size_ + 1) > double(slots_.size()) * kMaxLoad) {
        rehash(std::max<std::size_t>(64, slots_.size() + slots_.size() / 2));
    }
    const std::size_t i = slotOf(key);
    if (slots_[i] == key) {
        return false;
    }
    slots_[i] = key;
    ++size_;
    return true;
}

bool AlbumKeySet::contains(AlbumKey key) const {
    return !slots_.empty() && slots_[slotOf(key)] == key;
}

} // namespace cw
