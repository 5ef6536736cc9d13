#pragma once

#include <QByteArrayView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// An album's Artist, Title and Label reduced to 128 bits for finding duplicates: two albums
// whose three fields are equal under the catalogue's general text order (whole field, every
// letter's case folded, accents significant; no value counts as the empty text) have the same
// key. Different albums share a key only by a 128-bit hash collision, about once in 10^25
// imports of a million albums into a catalogue of a million.
struct AlbumKey {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    bool operator==(const AlbumKey&) const = default;
};

// scratch is reused from call to call, so keys are made without allocating.
AlbumKey albumKey(QByteArrayView artist, QByteArrayView title, QByteArrayView label,
                  std::string& scratch);

// The key of an album with no Artist, Title and Label, taken from all nine fields (in the
// order of the columns, no value as the empty text, each compared as the three are): such an
// album is the same as another only when every field is. Never equal to an albumKey.
AlbumKey wholeAlbumKey(const std::array<QByteArrayView, 9>& fields, std::string& scratch);

// The folded form the key is taken from, exposed so the tests can hold it against the order.
void appendFoldedText(std::string& out, QByteArrayView utf8);

// A set of album keys in one flat table (16 bytes a key, at most half full), so a catalogue of
// a million albums takes some 32 MB, not a string per album.
class AlbumKeySet {
public:
    // Room for count keys without growing.
    void reserve(std::size_t count);
    // Adds key; false when it was in the set already.
    bool insert(AlbumKey key);
    bool contains(AlbumKey key) const;
    std::size_t size() const { return size_; }

private:
    std::size_t slotOf(const AlbumKey& key) const;
    void rehash(std::size_t capacity);

    std::vector<AlbumKey> slots_; // a == 0 && b == 0 marks an empty slot
    std::size_t size_ = 0;
};

} // namespace cw
